#!/usr/bin/env bash
# What ravk and ravkservice make of their command lines, before anything else runs: --help prints
# the usage and ends with 0; an unknown option, an option without its value, or a value out of its
# range, or a settings folder that is not there or cannot be reached, is refused with one line naming
# it and exit code 2.
# Either way no database is opened (the settings name one that is missing) and no log is written.
# ravkservice serves on a word that is no switch of its own, and both still start with the former
# --max-guest-sessions N.
# Usage: commandline_test.sh ISL DEMODB SCHEMA RAVK RAVKSERVICE
set -u
. "$(dirname "$0")/common.sh"
shift 3

for program in "$@"; do
  name=$(basename "$program")
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$program" "$isl" "$dir/"
  printf '[INWEB]\nDBPATH=%s\n' "$work/missing.fdb" >"$dir/vk.ini"
done
ravk=$work/ravk/ravk
service=$work/ravkservice/ravkservice

# PROGRAM|CODE|TEXT|ARGUMENTS, the arguments separated by blanks.
cases=(
  "$ravk|0|Usage: ravk [OPTION]...|--help"
  "$ravk|0|--max-connections-per-address N|--port 1 -h"
  "$ravk|2|ravk: unknown option \"--prot\" (ravk --help lists the options)|--prot 8890"
  "$ravk|2|ravk: --port needs a value|--bind 127.0.0.1 --port"
  "$ravk|2|--port takes a whole number from 0 to 65535, not \"65536\"|--port 65536"
  "$ravk|2|--port takes a whole number from 0 to 65535, not \"0x10\"|--port 0x10"
  "$ravk|2|--port takes a whole number from 0 to 65535, not \"+80\"|--port +80"
  "$ravk|2|--session-timeout takes a whole number from 1 to 2147483647, not \"-5\"|--session-timeout -5"
  "$ravk|2|--session-timeout takes a whole number from 1 to 2147483647, not \"0\"|--session-timeout 0"
  "$ravk|2|--max-connections-per-address takes a whole number from 1 to 2147483647, not \"0\"|--max-connections-per-address 0"
  "$ravk|2|--max-body-memory takes a whole number from 1 to 2147483647, not \"1.5\"|--max-body-memory 1.5"
  "$ravk|2|ravk: unexpected argument \"8890\"|8890"
  "$ravk|2|ravk: unknown option \"--service\"|--service"
  "$ravk|0|--help, -h|-h"
  "$ravk|2|ravk: --settings takes a folder that exists, not \"$work/none\"|--settings $work/none"
  "$ravk|2|ravk: --settings takes a folder that exists, not \"$work/ravk/vk.ini\"|--settings $work/ravk/vk.ini"
  "$service|2|ravkservice: --settings takes a folder that exists, not \"$work/none\"|INSTALL --settings $work/none"
  "$service|0|INSTALL    write the service's unit file|--help"
  "$service|2|ravkservice: unknown option \"--prot\"|INSTALL --prot 8890"
  "$service|2|ravkservice: --unit-dir needs a value|UNINSTALL --unit-dir"
  "$service|2|--max-body-memory takes a whole number from 1 to 2147483647, not \"x\"|GUI --max-body-memory x"
)
for row in "${cases[@]}"; do
  IFS='|' read -r program code text arguments <<<"$row"
  read -ra words <<<"$arguments"
  expect "$(basename "$program") $arguments" "$program" "$code" "$text" "${words[@]}"
  [ "$code" -eq 2 ] && [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] &&
    fail "$(basename "$program") $arguments: more than one line: $output"
  [ -e "$(dirname "$program")/ravk.log" ] && fail "$(basename "$program") $arguments: wrote ravk.log"
done

# An empty settings folder, which the rows cannot give.
for program in "$ravk" "$service"; do
  expect "$(basename "$program") --settings \"\"" "$program" 2 \
    "$(basename "$program"): --settings takes a folder that exists, not \"\"" --settings ""
  [ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "--settings \"\": more than one line: $output"
done

# A settings folder behind a folder that the user may not enter is there, and is refused with the
# system's reason: for nobody behind a folder of root's where the test runs as root, else behind a
# folder of the user's own with mode 0000.
if [ "$(id -u)" -eq 0 ]; then
  open=$(mktemp -d)
  chmod 0755 "$open"
  cp "$ravk" "$isl" "$open/"
  closed=$open/closed
  mkdir -p "$closed/settings"
  chmod 0700 "$closed"
  refused=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$open/ravk")
else
  closed=$work/closed
  mkdir -p "$closed/settings"
  chmod 0000 "$closed"
  refused=("$ravk")
fi
expect "ravk --settings behind a folder it may not enter" "${refused[0]}" 2 \
  "ravk: --settings cannot use \"$closed/settings\": Permission denied" "${refused[@]:1}" \
  --settings "$closed/settings"
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] ||
  fail "ravk --settings behind a folder it may not enter: more than one line: $output"
chmod 0700 "$closed"
if [ "$(id -u)" -eq 0 ]; then rm -rf "$open"; fi

settings "$work/settings" "$work/demo.fdb"
serves "ravkservice with a word of no switch" 5 "$service" --settings "$work/settings" anything
serves "ravk with --max-guest-sessions" 5 "$ravk" --settings "$work/settings" --max-guest-sessions 5
grep -qF "ravk: --max-guest-sessions is no longer used and is ignored" "$work/serve.out" ||
  fail "ravk with --max-guest-sessions: no warning: $(cat "$work/serve.out")"

[ "$failures" -eq 0 ] && echo "command lines: all checked"
exit "$failures"
