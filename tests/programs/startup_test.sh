#!/usr/bin/env bash
# Each program reads czech.isl beside itself at start, then opens the database that vk.ini beside
# it names. A missing or short czech.isl, or a database that cannot be opened, must end the program
# before anything else runs, with a message and a non-zero exit code.
# With a database that holds the system's tables the program serves until SIGTERM ends it.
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
done

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
