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

for program in "$@"; do
  name=$(basename "$program")
  dir="$work/$name"
  mkdir -p "$dir"
  cp "$program" "$dir/"
  expect "$name without czech.isl" "$dir/$name" 1 "Cannot open file \"$dir/czech.isl\""
  head -n 43 "$isl" >"$dir/czech.isl"
  expect "$name with 43 lines" "$dir/$name" 1 "List index out of bounds (43)"
  cp "$isl" "$dir/czech.isl"
  expect "$name without vk.ini" "$dir/$name" 1 \
    'Nelze se pripojit k 127.0.0.1:c:\program files\Mirest\Mirest.gdb [srv:'
  printf '[INWEB]\nDBPATH=%s\n' "$work/missing.fdb" >"$dir/vk.ini"
  expect "$name with a missing database" "$dir/$name" 1 "Nelze se pripojit k $work/missing.fdb [srv:"
  settings "$dir" "$work/empty.fdb"
  expect "$name with a database without tables" "$dir/$name" 1 "Nelze se pripojit k $work/empty.fdb [srv:"
  settings "$dir/settings" "$work/demo.fdb"
  serves "$name told where its settings are" 5 "$dir/$name" --settings "$dir/settings"
  [ "$name" = ravk ] || continue

  # A second ravk beside one that serves: on the same database it says that another program has
  # the file open; on another database and the same port, that the port is in use.
  rm -f "$work/first.out"
  "$dir/$name" --settings "$dir/settings" --port 0 --bind 127.0.0.1 >"$work/first.out" 2>&1 </dev/null &
  first=$!
  for _ in $(seq 600); do
    grep -q "serving on http://127.0.0.1:" "$work/first.out" && break
    sleep 0.1
  done
  port=$(sed -n 's|.*serving on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/first.out")
  expect "ravk on a database another ravk has open" "$dir/$name" 1 \
    "Nelze se pripojit k $work/demo.fdb [srv:" --settings "$dir/settings" --port 0
  [[ "$output" == *"Another program, such as another ravk, has the database file open"* ]] ||
    fail "ravk on a database another ravk has open: $output"
  cp "$work/demo.fdb" "$work/second.fdb"
  settings "$dir/second" "$work/second.fdb"
  expect "ravk on a port another ravk serves" "$dir/$name" 1 \
    "Cannot listen on 127.0.0.1:$port: the port is in use (--port N chooses another)" \
    --settings "$dir/second" --port "$port" --bind 127.0.0.1
  kill -TERM "$first"
  wait "$first"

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

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
