#!/usr/bin/env bash
# Each program reads czech.isl beside itself at start: a missing file or one with fewer than 44
# lines must end it before anything else runs, with a message and a non-zero exit code.
# Usage: startup_test.sh ISL PROGRAM...
set -u
isl=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect NAME PROGRAM CODE TEXT
  local out code
  out=$("$2" 2>&1 </dev/null)
  code=$?
  if [ "$code" -ne "$3" ] || [[ "$out" != *"$4"* ]]; then
    echo "FAIL $1: exit $code, output: $out"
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
  expect "$name with 44 lines" "$dir/$name" 0 ""
done

[ "$failures" -eq 0 ] && echo "startup: all programs checked"
exit "$failures"
