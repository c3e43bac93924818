#!/usr/bin/env bash
# Each program reads czech.isl beside itself at start, then opens the database that vk.ini beside
# it names. A missing or short czech.isl, or a database that cannot be opened, must end the program
# before anything else runs, with a message and a non-zero exit code.
# With a database that holds the system's tables the program serves until SIGTERM ends it, ravk
# also when its diagnostic log cannot be written.
# Usage: startup_test.sh ISL DEMODB SCHEMA PROGRAM...
set -u
. "$(dirname "$0")/common.sh"
shift 3

printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey';\n" "$work/empty.fdb" |
  isql-fb -q >/dev/null || { echo "FAIL: cannot create a test database"; exit 1; }

held="Another program, such as another ravk, has the database file open"

# in_background COMMAND...: starts a program that serves on a free port of 127.0.0.1 and waits for
# its address; $first is its process and $port the port.
in_background() {
  rm -f "$work/first.out"
  "$@" --port 0 --bind 127.0.0.1 >"$work/first.out" 2>&1 </dev/null &
  first=$!
  for _ in $(seq 600); do
    grep -q "serving on http://127.0.0.1:" "$work/first.out" && break
    sleep 0.1
  done
  port=$(sed -n 's|.*serving on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/first.out")
}

# installed NAME ROOT: the character sets in the Firebird root ROOT are for everyone to read (mode
# 0644, whatever the umask), and no new file of the script's is left beside them.
installed() {
  local modes
  modes=$(stat -c %a "$2/intl/libfbintl.so" "$2/intl/fbintl.conf" | tr '\n' ' ')
  [ "$modes" = "644 644 " ] || fail "$1: the character sets have modes $modes"
  [ "$(ls "$2/intl")" = "$(printf 'fbintl.conf\nlibfbintl.so')" ] ||
    fail "$1: left in $2/intl: $(ls "$2/intl")"
}

# answers PORT: ravk on 127.0.0.1:PORT answers a request.
answers() {
  local reply
  reply=$(timeout 10 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" && printf "GET / HTTP/1.0\r\n\r\n" >&3 &&
    head -c 5 <&3' - "$1" 2>/dev/null)
  [ "$reply" = "HTTP/" ]
}

# stops NAME PID SIGNAL: ravk, sent SIGNAL, ends within 10 s with exit code 0, its stop logged and
# morvex.ini written beside its settings.
stops() {
  ended "$1" "$2" "$3" 10
  [ "$code" -eq 0 ] && [ -f "$dir/settings/morvex.ini" ] &&
    grep -q "Server stopped" "$dir/settings/ravk.log" ||
    fail "$1: SIG$3 gave exit $code, morvex.ini $(ls "$dir/settings/morvex.ini" 2>&1), log: $(cat "$dir/settings/ravk.log"*)"
}

for program in "$@"; do
  name=$(basename "$program")
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$program" "$dir/"
  expect "$name without czech.isl" "$dir/$name" 1 "Cannot open file \"$dir/czech.isl\""
  head -n 43 "$isl" >"$dir/czech.isl"
  expect "$name with 43 lines" "$dir/$name" 1 "List index out of bounds (43)"
  cp "$isl" "$dir/czech.isl"
  # Without vk.ini every key takes its default, which is said at the start and again after the
  # failure to connect to the default database.
  expect "$name without vk.ini" "$dir/$name" 1 "There is no vk.ini in $dir: every key takes its default.
Nelze se pripojit k 127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb [srv:"
  [[ "$output" == *"] There is no vk.ini in $dir, so this is the default DBPATH: write a vk.ini there"* ]] ||
    fail "$name without vk.ini: $output"
  # A vk.ini that cannot be read ends the start with the file and the reason.
  mkdir "$dir/vk.ini"
  expect "$name with a folder for vk.ini" "$dir/$name" 1 \
    "Nelze se pripojit k  [srv:Cannot read $dir/vk.ini: Is a directory] "
  rmdir "$dir/vk.ini"
  printf '[INWEB]\nDBPATH=%s\n' "$work/missing.fdb" >"$dir/vk.ini"
  rm -f "$dir/ravk.log"*
  expect "$name with a missing database" "$dir/$name" 1 "Nelze se pripojit k $work/missing.fdb [srv:"
  [[ "$output" == *"] The database is DBPATH in $dir/vk.ini: correct it there"* ]] ||
    fail "$name with a missing database: $output"
  if [ "$name" = ravk ]; then
    logged=$(grep -c "Nelze se pripojit" "$dir/ravk.log")
    [ "$logged" -eq 1 ] || fail "ravk's failed start logged $logged times: $(cat "$dir/ravk.log")"
  fi
  settings "$dir" "$work/empty.fdb"
  expect "$name with a database without tables" "$dir/$name" 1 "Nelze se pripojit k $work/empty.fdb [srv:"
  settings "$dir/settings" "$work/demo.fdb"
  serves "$name told where its settings are" 5 "$dir/$name" --settings "$dir/settings"
  [ "$name" = ravk ] || continue
  # An IPv6 address is told in brackets, where the machine has IPv6 loopback.
  if grep -q ' lo$' /proc/net/if_inet6 2>/dev/null; then
    bind=::1 serves "ravk on ::1" 5 "$dir/$name" --settings "$dir/settings"
  fi

  # A second ravk beside one that serves: on the same database it says that another program has
  # the file open; on another database and the same port, that the port is in use.
  in_background "$dir/$name" --settings "$dir/settings"
  expect "ravk on a database another ravk has open" "$dir/$name" 1 \
    "Nelze se pripojit k $work/demo.fdb [srv:" --settings "$dir/settings" --port 0
  [[ "$output" == *"$held"* ]] || fail "ravk on a database another ravk has open: $output"
  cp "$work/demo.fdb" "$work/second.fdb"
  settings "$dir/second" "$work/second.fdb"
  expect "ravk on a port another ravk serves" "$dir/$name" 1 \
    "Cannot listen on 127.0.0.1:$port: the port is in use (--port N chooses another)" \
    --settings "$dir/second" --port "$port" --bind 127.0.0.1
  expect "ravk on an address that is not this machine's" "$dir/$name" 1 \
    "Cannot listen on 192.0.2.1:$port: this machine has no such address (--bind takes an address of this machine; 0.0.0.0 is every IPv4 interface)" \
    --settings "$dir/second" --port "$port" --bind 192.0.2.1
  kill -TERM "$first"
  wait "$first"

  # The same with each ravk in a Firebird root and lock folder of its own, as the demo and the
  # tests run: an engine in Super mode holds the database file itself locked, so the second is
  # refused whichever mode either runs in, instead of writing beside the first unseen.
  for modes in "Super Super" "Super Classic" "Classic Super"; do
    read -r one two <<<"$modes"
    firebird_root "$work/root-one" "$one"
    firebird_root "$work/root-two" "$two"
    in_background env FIREBIRD="$work/root-one" FIREBIRD_LOCK="$work/root-one/lock" \
      "$dir/$name" --settings "$dir/settings"
    expect "ravk in $two mode beside one in $one mode" env 1 "$held" \
      FIREBIRD="$work/root-two" FIREBIRD_LOCK="$work/root-two/lock" \
      "$dir/$name" --settings "$dir/settings" --port 0 --bind 127.0.0.1
    kill -TERM "$first"
    wait "$first" || fail "ravk in $one mode: exit $?: $(cat "$work/first.out")"
  done

  # scripts/firebird-root run again on the root of a ravk that serves, as a second demo or a
  # build's configure does, changes no file that ravk's engine has open: ravk stops as ever and
  # writes morvex.ini. In the second row the root's character sets differ from Debian's when ravk
  # starts, so that the script puts new files in their place.
  for library in same changed; do
    firebird_root "$work/root-one" Super
    [ "$library" = same ] || printf '\0' >>"$work/root-one/intl/libfbintl.so"
    rm -f "$dir/settings/morvex.ini"
    in_background env FIREBIRD="$work/root-one" FIREBIRD_LOCK="$work/root-one/lock" \
      "$dir/$name" --settings "$dir/settings"
    (umask 077 && "$firebird_root_script" "$work/root-one" >/dev/null) ||
      fail "firebird-root beside ravk: exit $?"
    installed "firebird-root beside ravk, the $library library" "$work/root-one"
    kill -TERM "$first"
    wait "$first" || fail "ravk with the $library library, its root made again: exit $?: $(cat "$work/first.out")"
    [ -f "$dir/settings/morvex.ini" ] ||
      fail "ravk with the $library library, its root made again: no morvex.ini"
    cmp -s "$work/root-one/intl/libfbintl.so" "$(dirname "$(readlink "$work/root-one/lib")")/intl/libfbintl.so" ||
      fail "ravk with the $library library: the root's character sets are not Debian's"
  done

  # A stop signal while ravk starts is taken once it serves, and it stops as ever. A start that
  # waits for a database server that accepts the connection and never answers (Firebird would wait
  # minutes) is given up 10 s after the signal.
  rm -f "$dir/settings/morvex.ini" "$dir/settings/ravk.log"*
  "$dir/$name" --settings "$dir/settings" --port 0 --bind 127.0.0.1 >"$work/first.out" 2>&1 </dev/null &
  first=$!
  takes_signals "$first" "$name" || fail "ravk never blocked its stop signals: $(cat "$work/first.out")"
  stops "ravk sent SIGTERM as it starts" "$first" TERM
  python3 -u -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8); print(s.getsockname()[1])
held = []
while True: held.append(s.accept())' >"$work/silent.port" &
  silent=$!
  for _ in $(seq 600); do
    [ -s "$work/silent.port" ] && break
    sleep 0.1
  done
  settings "$dir/silent" "127.0.0.1/$(cat "$work/silent.port"):/nowhere.fdb"
  "$dir/$name" --settings "$dir/silent" --port 0 --bind 127.0.0.1 >"$work/silent.out" 2>&1 </dev/null &
  starting=$!
  takes_signals "$starting" "$name" && sleep 1
  ended "ravk waiting for a silent database server" "$starting" TERM 40
  [ "$code" -eq 1 ] && [ "$(cat "$work/silent.out")" = "Stopped: the start had not finished 10 s after the signal" ] ||
    fail "ravk waiting for a silent database server: exit $code: $(cat "$work/silent.out")"
  kill "$silent"

  # SIGHUP, which a closed terminal sends, stops ravk as SIGTERM does: its stop logged and
  # morvex.ini written. Started with SIGHUP ignored (nohup, or a shell that ignores it), ravk serves
  # on after it, and SIGTERM stops it. A console that has gone away before the stop (standard
  # output a pipe whose reader has ended) changes nothing. Each starts with the signals' defaults
  # but for the one ignored.
  plain=(env --default-signal=HUP,PIPE)
  keeping_hup=(env --default-signal=PIPE)
  for start in "SIGHUP" "nohup" "trap '' HUP" "a console gone"; do
    rm -f "$dir/settings/morvex.ini" "$dir/settings/ravk.log"*
    signal=TERM
    case $start in
    SIGHUP)
      in_background "${plain[@]}" "$dir/$name" --settings "$dir/settings"
      signal=HUP
      ;;
    nohup) in_background nohup "${keeping_hup[@]}" "$dir/$name" --settings "$dir/settings" ;;
    "trap '' HUP")
      in_background bash -c 'trap "" HUP; exec "$@"' - "${keeping_hup[@]}" "$dir/$name" \
        --settings "$dir/settings"
      ;;
    "a console gone")
      rm -f "$work/console"
      mkfifo "$work/console"
      "${plain[@]}" "$dir/$name" --settings "$dir/settings" --port 0 --bind 127.0.0.1 \
        >"$work/console" 2>&1 </dev/null &
      first=$!
      head -n 1 <"$work/console" >"$work/first.out"
      ;;
    esac
    if [ "$signal" = TERM ] && [ "$start" != "a console gone" ]; then
      kill -HUP "$first"
      sleep 1
      answers "$port" || fail "ravk started with $start: no answer after SIGHUP: $(cat "$work/first.out")"
    fi
    stops "ravk started with $start" "$first" "$signal"
  done

  # ravk's log beside the settings: one that cannot be opened, and one on a full disk. Either is
  # told with the file and the reason, and the server serves without it.
  log=$dir/settings/ravk.log
  : >"$work/plain"
  for target in "$work/plain/ravk.log" /dev/full; do
    rm -f "$log"*
    ln -s "$target" "$log"
    serves "ravk with its log at $target" 5 "$dir/$name" --settings "$dir/settings"
    case $target in
    /dev/full) reason="Failed flush to file $log: No space left on device" ;;
    *) reason="Not a directory" ;;
    esac
    grep -qF "Cannot write the diagnostic log $log: $reason. The server goes on without the log." \
      "$work/serve.out" || fail "ravk with its log at $target: $(cat "$work/serve.out")"
  done
done

# The user's CDPATH changes nothing: a relative folder that the current folder holds, which cd
# would find through CDPATH and print, gives one line.
output=$(cd "$work" && CDPATH=".:$HOME" "$firebird_root_script" relative-root 2>&1)
code=$?
relative=$(realpath "$work")/relative-root
[ "$code" -eq 0 ] && [ "$output" = "export FIREBIRD=$relative FIREBIRD_LOCK=$relative/lock" ] ||
  fail "firebird-root under CDPATH: exit $code: $output"

# scripts/firebird-root ended by SIGTERM while it makes a new file for the character sets, at each
# of its steps, leaves no file of its own behind: each step's command is a stand-in on PATH that
# runs the real one, says so and waits to be interrupted.
mkdir -p "$work/stand-ins"
for command in mktemp chmod mv; do
  printf '#!/bin/sh\n"%s" "$@" || exit\necho $$ >"%s"\nexec sleep 30\n' \
    "$(command -v "$command")" "$work/ran" >"$work/stand-ins/$command"
  chmod +x "$work/stand-ins/$command"
  rm -rf "$work/root-killed"
  firebird_root "$work/root-killed" Super
  printf '\0' >>"$work/root-killed/intl/libfbintl.so"
  rm -f "$work/ran"
  PATH="$work/stand-ins:$PATH" "$firebird_root_script" "$work/root-killed" >/dev/null 2>&1 &
  script=$!
  for _ in $(seq 600); do
    [ -e "$work/ran" ] && break
    sleep 0.1
  done
  [ -e "$work/ran" ] || fail "firebird-root never ran $command"
  kill -TERM "$script"
  wait "$script"
  [ -e "$work/ran" ] && kill "$(cat "$work/ran")"
  rm "$work/stand-ins/$command"
  installed "firebird-root ended by SIGTERM in $command" "$work/root-killed"
done

# Files that the user running the programs may not use: where the test runs as root, files of
# root's used by nobody, else files of the user's own with modes that refuse the user. Each start
# ends with what to do.
# refused_lock_folder FOLDER MODE RUNNER...: ravkdemodb, run by RUNNER with FOLDER, made with
# MODE, as its lock folder; the database is made beside FOLDER.
refused_lock_folder() {
  local folder=$1 mode=$2
  shift 2
  mkdir -m "$mode" "$folder"
  expect "ravkdemodb in a lock folder of mode $mode" "$1" 1 \
    "The embedded Firebird engine may not use its lock folder $folder, which belongs to $(id -un) with mode $mode: let the user running this program write there; or set FIREBIRD to a Firebird root made by scripts/firebird-root and FIREBIRD_LOCK to its lock folder, together, while no other program opens the database file; or reach the database through a Firebird server." \
    "${@:2}" FIREBIRD_LOCK="$folder" "$demodb_copy" --schema "$schema_copy" "$folder.fdb"
  [[ "$output" != *"firebird group"* ]] || fail "ravkdemodb in a lock folder of mode $mode: $output"
  chmod 0700 "$folder"
}
# refused_database FOLDER USER RUNNER...: ravk, run by RUNNER as USER, on a database file in FOLDER
# that USER may not open, and on one it may read but not write.
refused_database() {
  local folder=$1 user=$2 mode
  shift 2
  for mode in 0000 0444; do
    cp "$work/demo.fdb" "$folder/refused.fdb"
    chmod "$mode" "$folder/refused.fdb"
    settings "$folder/refused" "$folder/refused.fdb"
    expect "ravk on a database file of mode $mode" "$1" 1 \
      "Nelze se pripojit k $folder/refused.fdb [srv:" "${@:2}" --settings "$folder/refused"
    [[ "$output" == *"] The embedded Firebird engine may not open $folder/refused.fdb to read and write it: the user running this program ($user) must be able to read and write the file." ]] ||
      fail "ravk on a database file of mode $mode: $output"
    rm -f "$folder/refused.fdb"
  done
}

# refused_lock_file FOLDER USER RUNNER...: ravkdemodb and ravk, run by RUNNER as USER with FOLDER,
# of mode 0700, as their lock folder, where fb_init is a file that USER may not open; the databases
# are beside FOLDER. The lock folder is to blame, not the database file.
refused_lock_file() {
  local folder=$1 user=$2 advice
  shift 2
  advice="The embedded Firebird engine may not use its lock folder $folder, which belongs to $user with mode 0700: let the user running this program write there; or set FIREBIRD to a Firebird root made by scripts/firebird-root and FIREBIRD_LOCK to its lock folder, together, while no other program opens the database file; or reach the database through a Firebird server."
  expect "ravkdemodb with a lock folder's file it may not open" "$1" 1 "$advice" "${@:2}" \
    FIREBIRD_LOCK="$folder" "$demodb_copy" --schema "$schema_copy" "$folder-made.fdb"
  cp "$work/demo.fdb" "$folder.fdb"
  chown "$user" "$folder.fdb"
  settings "$folder-settings" "$folder.fdb"
  expect "ravk with a lock folder's file it may not open" "$1" 1 \
    "Nelze se pripojit k $folder.fdb [srv:" "${@:2}" FIREBIRD_LOCK="$folder" "$ravk" \
    --settings "$folder-settings"
  [[ "$output" == *"] $advice" ]] || fail "ravk with a lock folder's file it may not open: $output"
}

# low_port SETTINGS RUNNER...: ravk, run by RUNNER as a user other than root, on port 1023, where
# the machine keeps the ports below 1024 for root (as Linux does unless told otherwise).
low_port() {
  local settings=$1
  shift
  [ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start 2>/dev/null)" = 1024 ] || return 0
  expect "ravk on port 1023" "$1" 1 \
    "Cannot listen on 127.0.0.1:1023: Permission denied (a port below 1024 needs root: --port N chooses another)" \
    "${@:2}" --settings "$settings" --port 1023 --bind 127.0.0.1
}

# A user outside the firebird group, played by nobody where the test runs as root. A lock folder
# as Debian's Firebird server keeps /tmp/firebird (firebird:firebird 0770) refuses the embedded
# engine, and both ravkdemodb and ravk say what to do; a Firebird root of the user's own, as
# scripts/demo makes one, works. A vk.ini that the user may not read ends ravk's start.
if [ "$(id -u)" -eq 0 ] && getent group firebird >/dev/null; then
  open=$(mktemp -d)
  chmod 0755 "$open"
  mkdir "$open/bin" "$open/lock" "$open/own"
  cp "$demodb" "$isl" "$1" "$open/bin/"
  cp "$schema" "$open/bin/schema.sql"
  ravk=$open/bin/$(basename "$1")
  demodb_copy=$open/bin/$(basename "$demodb")
  schema_copy=$open/bin/schema.sql
  chown firebird:firebird "$open/lock"
  chmod 0770 "$open/lock"
  firebird_root "$open/own/firebird" Super
  settings "$open/own/settings" "$open/own/demo.fdb"
  chown -R nobody "$open/own"
  as_nobody=(--reuid=nobody --regid="$(id -g nobody)" --clear-groups env)
  denied=(FIREBIRD="$open/own/firebird" FIREBIRD_LOCK="$open/lock")
  own=(FIREBIRD="$open/own/firebird" FIREBIRD_LOCK="$open/own/firebird/lock")
  advice="The embedded Firebird engine may not use its lock folder $open/lock: join the firebird group (and log in again), or reach the database through a Firebird server."

  expect "ravkdemodb in the system's lock folder" setpriv 1 "$advice" "${as_nobody[@]}" \
    "${denied[@]}" "$open/bin/ravkdemodb" --schema "$open/bin/schema.sql" "$open/own/denied.fdb"
  expect "ravkdemodb in a Firebird root of its own" setpriv 0 "wrote $open/own/demo.fdb" \
    "${as_nobody[@]}" "${own[@]}" "$open/bin/ravkdemodb" --schema "$open/bin/schema.sql" \
    --today 2025-03-12 "$open/own/demo.fdb"
  expect "ravk in the system's lock folder" setpriv 1 \
    "Nelze se pripojit k $open/own/demo.fdb [srv:" "${as_nobody[@]}" "${denied[@]}" "$ravk" \
    --settings "$open/own/settings"
  [[ "$output" == *"] $advice"* ]] || fail "ravk in the system's lock folder: $output"
  serves "ravk in a Firebird root of its own" 5 setpriv "${as_nobody[@]}" "${own[@]}" "$ravk" \
    --settings "$open/own/settings"
  refused_lock_folder "$open/own/private" 0700 setpriv "${as_nobody[@]}" "${own[@]}"
  refused_database "$open" nobody setpriv "${as_nobody[@]}" "${own[@]}" "$ravk"
  # Root once ran a program in a lock folder of nobody's, and left fb_init there as its own.
  mkdir -m 0700 "$open/own/leftover"
  chown nobody "$open/own/leftover"
  expect "ravkdemodb run by root in nobody's lock folder" env 0 "wrote $open/leftover.fdb" \
    "${own[@]}" FIREBIRD_LOCK="$open/own/leftover" "$demodb_copy" --schema "$schema_copy" \
    "$open/leftover.fdb"
  refused_lock_file "$open/own/leftover" nobody setpriv "${as_nobody[@]}" "${own[@]}"
  low_port "$open/own/settings" setpriv "${as_nobody[@]}" "${own[@]}" "$ravk"
  chmod 0000 "$open/own/settings/vk.ini"
  expect "ravk with a vk.ini it may not read" setpriv 1 \
    "Nelze se pripojit k  [srv:Cannot read $open/own/settings/vk.ini: Permission denied] " \
    "${as_nobody[@]}" "${own[@]}" "$ravk" --settings "$open/own/settings"
  rm -rf "$open"
fi
if [ "$(id -u)" -ne 0 ]; then
  demodb_copy=$demodb
  schema_copy=$schema
  refused_lock_folder "$work/private" 0000 env
  refused_database "$work" "$(id -un)" "$1"
  ravk=$1
  mkdir -m 0700 "$work/leftover"
  install -m 0000 /dev/null "$work/leftover/fb_init"
  refused_lock_file "$work/leftover" "$(id -un)" env
  settings "$work/low" "$work/demo.fdb"
  low_port "$work/low" "$1"
fi

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
