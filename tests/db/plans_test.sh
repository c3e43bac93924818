#!/usr/bin/env bash
# The month evaluation's selects and statements of the catalogue that read or write REGISTER and
# SALDO find a person's rows through an index instead of scanning the table, checked with the
# plans that isql-fb gives against a fresh database made from the schema.
# Usage: plans_test.sh SCHEMA CATALOGUE
set -u
schema=$1
catalogue=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$work/plans.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1250;"
  cat "$schema"
} | isql-fb -q -b >"$work/create.log" 2>&1 || { cat "$work/create.log"; exit 1; }

failures=0
checked=0
name=
while IFS= read -r line; do
  if [[ $line == --* ]]; then
    name=$line
    continue
  fi
  [[ -n ${line// /} ]] || continue
  # The punch, fund-entry and balance texts of the month evaluation and the balance carry-over
  # that something calls.
  [[ $name == "-- TWorkaday."* || $name == "-- TPrevodSalda."* ]] || continue
  [[ $name != *"nothing calls it"* ]] || continue
  # An execute block holds semicolons of its own, so isql-fb takes another terminator for it.
  if [[ $line == "execute block"* ]]; then
    script=$(printf 'SET TERM ^ ;\nSET PLANONLY ON ^\nSET PLAN ON ^\n%s^\n' "$line")
  else
    script=$(printf 'SET PLANONLY ON;\nSET PLAN ON;\n%s;\n' "$line")
  fi
  plan=$(printf '%s\n' "$script" |
    isql-fb -q -b -user SYSDBA -password masterkey "$work/plans.fdb" 2>&1 | tr -s ' \n' ' ')
  checked=$((checked + 1))
  if [[ $plan == *"REGISTER NATURAL"* || $plan == *"SALDO NATURAL"* || $plan == *"Statement failed"* ]]; then
    echo "FAIL $name"
    echo "  $plan"
    failures=$((failures + 1))
  fi
done <"$catalogue"

# The catalogue holds more than a dozen of these texts; fewer means the names were not found.
if ((checked < 15)); then
  echo "FAIL only $checked texts checked"
  failures=$((failures + 1))
fi
echo "$checked texts checked, $failures failed"
((failures == 0))
