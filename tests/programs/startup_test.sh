#!/usr/bin/env bash
# Each program reads czech.isl beside itself at start, then opens the database that vk.ini beside
# it names. A missing or short czech.isl, or a database that cannot be opened, must end the program
# before anything else runs, with a message and a non-zero exit code.
# With a database that holds the system's tables the program serves until SIGTERM ends it.
# Usage: startup_test.sh ISL DEMODB SCHEMA PROGRAM...
set -u
isl=$1
demodb=$2
schema=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect NAME PROGRAM CODE TEXT [ARGUMENTS...]
  local out code
  out=$("$2" "${@:5}" 2>&1 </dev/null)
  code=$?
  if [ "$code" -ne "$3" ] || [[ "$out" != *"$4"* ]]; then
    echo "FAIL $1: exit $code, output: $out"
    failures=$((failures + 1))
  fi
}

printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey';\n" "$work/empty.fdb" |
  isql-fb -q >/dev/null || { echo "FAIL: cannot create a test database"; exit 1; }
"$demodb" --schema "$schema" --today 2025-03-12 "$work/demo.fdb" >/dev/null ||
  { echo "FAIL: cannot build the demo database"; exit 1; }

serves() { # serves NAME PROGRAM ARGUMENTS...: starts, waits for its address, stops it with SIGTERM
  local name=$1 program=$2 out=$work/serve.out code
  shift 2
  "$program" "$@" --port 0 --bind 127.0.0.1 >"$out" 2>&1 </dev/null &
  local pid=$!
  for _ in $(seq 100); do
    grep -q "serving on http://127.0.0.1:" "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ] || ! grep -q "serving on http://127.0.0.1:" "$out"; then
    echo "FAIL $name: exit $code, output: $(cat "$out")"
    failures=$((failures + 1))
  fi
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
  expect "$name without vk.ini" "$dir/$name" 1 \
    'Nelze se pripojit k 127.0.0.1:c:\program files\Mirest\Mirest.gdb [srv:'
  printf '[INWEB]\nDBPATH=%s\n' "$work/missing.fdb" >"$dir/vk.ini"
  expect "$name with a missing database" "$dir/$name" 1 "Nelze se pripojit k $work/missing.fdb [srv:"
  printf '[INWEB]\nDBPATH=%s\nDBPASSWORD=masterkey\n' "$work/empty.fdb" >"$dir/vk.ini"
  expect "$name with a database without tables" "$dir/$name" 1 "Nelze se pripojit k $work/empty.fdb [srv:"
  mkdir -p "$dir/settings"
  printf '[INWEB]\nDBPATH=%s\nDBPASSWORD=masterkey\n' "$work/demo.fdb" >"$dir/settings/vk.ini"
  serves "$name told where its settings are" "$dir/$name" --settings "$dir/settings"
done

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
