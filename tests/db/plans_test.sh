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

# The texts to check, with their name lines.
names=()
texts=()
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
  names+=("$name")
  texts+=("$line")
done <"$catalogue"

# One isql-fb run makes the database and takes every plan, as starting the engine costs far more
# than a plan. After text K comes a select whose plan names its alias, "mark K", so what isql-fb
# prints between mark K-1 and mark K is text K's plan or error; -m puts the errors in that same
# stream. A text that isql-fb did not take on its own (an open quote takes the lines after it in)
# leaves its mark out. The schema stops the run at its first error, the texts do not. The texts
# end with ^, as an execute block holds semicolons of its own.
{
  echo "SET SQL DIALECT 3;"
  echo "SET BAIL ON;"
  echo "CREATE DATABASE '$work/plans.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1250;"
  cat "$schema"
  echo "SET BAIL OFF;"
  echo "SET PLANONLY ON;"
  echo "SET PLAN ON;"
  echo "SET TERM ^ ;"
  echo 'select 0 from RDB$DATABASE "mark 0"^'
  for k in "${!texts[@]}"; do
    printf '%s^\nselect 0 from RDB$DATABASE "mark %d"^\n' "${texts[k]}" $((k + 1))
  done
} | isql-fb -q -m >"$work/plans.log" 2>&1

# Text K is judged by what isql-fb printed between mark K-1 and mark K, which are both there unless
# the text was not taken on its own; mark 0 is there once the schema went through.
failures=0
taken=()
previous=-1
out=
other=
while IFS= read -r line; do
  if [[ $line =~ ^PLAN\ \(mark\ ([0-9]+)\ NATURAL\)$ ]]; then
    k=${BASH_REMATCH[1]}
    if ((k == previous + 1)); then
      taken[k]=1
      # A line other than a plan is an error, such as that of a text that does not prepare.
      if ((k > 0)) && [[ $out == *"REGISTER NATURAL"* || $out == *"SALDO NATURAL"* || -n $other ]]; then
        echo "FAIL ${names[k - 1]}"
        printf '%s' "$out"
        failures=$((failures + 1))
      fi
    fi
    previous=$k
    out=
    other=
  elif [[ -n $line ]]; then
    out+="  $line"$'\n'
    [[ $line == "PLAN "* ]] || other=1
  fi
done <"$work/plans.log"
[[ -v taken[0] ]] || { cat "$work/plans.log"; exit 1; }
for k in "${!texts[@]}"; do
  [[ ! -v taken[k+1] ]] || continue
  echo "FAIL ${names[k]}"
  echo "  isql-fb did not take it on its own: ${texts[k]}"
  failures=$((failures + 1))
done

# The catalogue holds more than a dozen of these texts; fewer means the names were not found.
checked=${#texts[@]}
if ((checked < 15)); then
  echo "FAIL only $checked texts checked"
  failures=$((failures + 1))
fi
echo "$checked texts checked, $failures failed"
((failures == 0))
