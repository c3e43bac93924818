#!/usr/bin/env bash
# Each program reads czech.isl beside itself at start, then opens the database that vk.ini beside
# it names. A missing or short czech.isl, or a database that cannot be opened, must end the program
# before anything else runs, with a message and a non-zero exit code.
# Usage: startup_test.sh ISL PROGRAM...
set -u
isl=$1
shift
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
  expect "$name with its database" "$dir/$name" 0 ""
  mkdir -p "$dir/settings"
  mv "$dir/vk.ini" "$dir/settings/"
  expect "$name with its settings elsewhere" "$dir/$name" 1 'Nelze se pripojit k 127.0.0.1:c:'
  expect "$name told where its settings are" "$dir/$name" 0 "" --settings "$dir/settings"
done

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
