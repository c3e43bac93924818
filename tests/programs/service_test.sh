#!/usr/bin/env bash
# ravkservice's switches: INSTALL [SILENT] writes the unit file of the service DorvanWeb_Brixo, and
# UNINSTALL [SILENT] removes it, each telling systemd through systemctl (a stand-in here that notes
# its arguments); GUI in any letter case, or no switch, serves on the console; --service, as the
# unit starts it, serves until SIGTERM. The database is opened first, so INSTALL also fails when it
# cannot be opened.
# Usage: service_test.sh ISL DEMODB SCHEMA RAVKSERVICE
set -u
. "$(dirname "$0")/common.sh"
program=$4

dir="$work/program dir"
mkdir -p "$dir" "$work/units" "$work/bin"
cp "$program" "$isl" "$dir/"
# A settings folder whose name needs systemd's quoting: a blank, a specifier, a variable, quotes.
conf='conf 50% $HOME "q"'
settings "$dir/$conf" "$work/demo.fdb"
settings "$dir/nodb" "$work/missing.fdb"
# It also notes the signals it blocks and ignores, which must be none and not SIGPIPE: ravkservice
# blocks its stop signals and ignores SIGPIPE, and systemctl must not inherit either.
printf '#!/bin/sh\necho "$*" >>"%s"\ngrep "^Sig\(Blk\|Ign\)" /proc/$$/status >"%s"\nexit "${SYSTEMCTL_EXIT:-0}"\n' \
  "$work/systemctl.log" "$work/systemctl.signals" >"$work/bin/systemctl"
chmod +x "$work/bin/systemctl"
export PATH="$work/bin:$PATH"
# The program is started from its folder by a relative path; the unit must hold absolute ones.
cd "$dir" || exit 1
unit="$work/units/DorvanWeb_Brixo.service"
exec_start="ExecStart=\"$dir/ravkservice\" --service --settings \"$dir/conf 50%% \$\$HOME \\\"q\\\"\""

# reloads NAME: systemctl was asked for daemon-reload, once since the last check, blocking no
# signal and not ignoring SIGPIPE (bit 12).
reloads() {
  local blocked ignored
  [ "$(cat "$work/systemctl.log" 2>/dev/null)" = daemon-reload ] ||
    fail "$1: systemctl was called with: $(cat "$work/systemctl.log" 2>/dev/null)"
  blocked=$(sed -n 's/^SigBlk:\s*//p' "$work/systemctl.signals" 2>/dev/null)
  ignored=$(sed -n 's/^SigIgn:\s*//p' "$work/systemctl.signals" 2>/dev/null)
  [ -n "$blocked" ] && ((16#$blocked == 0 && (16#$ignored & 0x1000) == 0)) ||
    fail "$1: systemctl ran with $(cat "$work/systemctl.signals" 2>/dev/null)"
  rm -f "$work/systemctl.log" "$work/systemctl.signals"
}

expect "INSTALL SILENT" ./ravkservice 0 "" INSTALL SILENT --unit-dir ../units --settings "$conf"
[ -z "$output" ] || fail "INSTALL SILENT printed: $output"
# The unit file holds exactly these lines, besides its comment and blanks, and no temporary file is
# left beside it.
want=$(printf '%s\n' "[Unit]" "Description=Dorvan XX intraweb" "After=network.target" "[Service]" \
  "Type=simple" "$exec_start" "Restart=on-failure" "RestartSec=10" "LimitNOFILE=65536" \
  "[Install]" \
  "WantedBy=multi-user.target")
got=$(grep -v -e '^#' -e '^$' "$unit" 2>&1)
[ "$got" = "$want" ] || fail "INSTALL SILENT: unit file is:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
[ "$(ls -A "$work/units")" = DorvanWeb_Brixo.service ] ||
  fail "INSTALL SILENT left: $(ls -A "$work/units")"
reloads "INSTALL SILENT"
# Where systemd's own tools are at hand, they read the unit as it is meant.
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$unit" >/dev/null 2>&1 ||
    fail "systemd-analyze: $(systemd-analyze verify "$unit" 2>&1)"
fi

expect "install with server options" ./ravkservice 0 "Service DorvanWeb_Brixo installed" \
  --settings "$conf" install --port 9090 --bind 127.0.0.1 --session-timeout 60 --unit-dir ../units \
  --max-connections-per-address 500 --max-body-memory 16
grep -qxF "$exec_start --port 9090 --bind \"127.0.0.1\" --session-timeout 60 \
--max-connections-per-address 500 --max-body-memory 16" "$unit" ||
  fail "install with server options: $(grep ExecStart "$unit")"
reloads "install with server options"

SYSTEMCTL_EXIT=1 expect "a failed daemon-reload" ./ravkservice 0 "daemon-reload failed" \
  Install Silent --unit-dir "$work/units" --settings "$conf"
grep -qxF "$exec_start" "$unit" || fail "a failed daemon-reload: $(grep ExecStart "$unit")"
rm -f "$work/systemctl.log"

PATH=/nonexistent expect "no systemctl" "$dir/ravkservice" 0 "" INSTALL SILENT \
  --unit-dir "$work/units" --settings "$conf"
[ -z "$output" ] || fail "no systemctl printed: $output"

expect "UNINSTALL SILENT" ./ravkservice 0 "" UNINSTALL SILENT --unit-dir "$work/units" \
  --settings "$conf"
if [ -n "$output" ] || [ -n "$(ls -A "$work/units")" ]; then
  fail "UNINSTALL SILENT: output: $output, left: $(ls -A "$work/units")"
fi
reloads "UNINSTALL SILENT"
expect "uninstall" ./ravkservice 1 "Service DorvanWeb_Brixo is not installed" uninstall \
  --unit-dir "$work/units" --settings "$conf"

expect "INSTALL without a database" ./ravkservice 1 "Nelze se pripojit k $work/missing.fdb [srv:" \
  INSTALL SILENT --unit-dir "$work/units" --settings nodb
[ -z "$(ls -A "$work/units")" ] || fail "INSTALL without a database wrote $(ls -A "$work/units")"
[ -e "$work/systemctl.log" ] && fail "INSTALL without a database called systemctl"

for switch in gui GUI gUi; do
  serves "$switch" 5 ./ravkservice "$switch" --settings "$conf" --unit-dir "$work/units"
done
serves "no switch" 5 ./ravkservice --settings "$conf"
serves "--service" 7 ./ravkservice --service --settings "$conf"
[ -z "$(ls -A "$work/units")" ] || fail "serving touched the unit folder"

[ "$failures" -eq 0 ] && echo "service: all switches checked"
exit "$failures"
