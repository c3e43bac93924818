#!/usr/bin/env bash
# Creates a temporary embedded database from db/schema.sql and runs every entry of
# tests/db/sql_catalog.sql in it. Prints the number of entries that ran, or the first entry that
# failed with its error (and exits 1).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/check.fdb
login="USER 'SYSDBA' PASSWORD 'masterkey'"

# run SCRIPT: runs an isql script that stops at its first error; prints the error and fails.
run() {
  local err
  err=$(isql-fb -q -ch UTF8 -i "$1" 2>&1 >/dev/null)
  [ $? -eq 0 ] && [ -z "$err" ] || { echo "$err"; return 1; }
}

{
  echo "SET BAIL ON;"
  echo "CREATE DATABASE '$db' $login DEFAULT CHARACTER SET WIN1250;"
  cat "$root/db/schema.sql"
} >"$work/schema.sql"
run "$work/schema.sql" || { echo "FAIL in db/schema.sql"; exit 1; }

# A few rows that the sample values of the catalogue find, so that the conversions of quoted
# numbers, dates and date-times in where and set clauses are executed, not only prepared. Their
# keys keep clear of the first values of the generators.
cat >"$work/rows.sql" <<SQL
SET BAIL ON;
CONNECT '$db' $login;
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, DMAX) VALUES (10, 'Vyroba', 1, 12);
INSERT INTO PERSON (GID, PS, PR, JM, PID, LGEDITOR) VALUES (101, 10, 'Novak', 'Jan', '7', 2);
INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, OMEZPLATNOST) VALUES (2, 'vedouci', 'vedouci', 0);
INSERT INTO CRPERM (PKEY, LGNUM, PSID, GID, EDT, PRHL) VALUES (5, 2, 10, -1, 1, 1);
INSERT INTO TLD (TID, "Tlds", ACTIVESUP, T1, T1D) VALUES (1, 'Vratnice', 1, 'Prichod', '1');
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 1, 'Prichod', 1);
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, NHVOLNO) VALUES (25, 'NV vyber', 1, 2);
INSERT INTO FONDYCROSS (TID, SO, FONDKEY, CTOEV) VALUES (1, 1, 25, 1);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (1001, 45310.3, 101, 1, 1, 2, 0);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI) VALUES (1002, 45310.0625, 101, 0, 5, 2, 0, 1);
INSERT INTO TSMENA (SM_KEY, NAZEV, ZACATEK, KONEC, DELKA) VALUES (3, 'Ranni', 0.25, 0.5833, 0.3333);
INSERT INTO TCALENDAR (GR_KEY, DI, SM_KEY) VALUES (10, '02.01.2024', 3);
INSERT INTO SHIFTPRIOR (PKEY, SM_KEY, PSID) VALUES (4, 3, 10);
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM) VALUES (7, 101, 1, 2024, 202401);
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM) VALUES (8, 101, 1, 2024, 202401);
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM) VALUES (9, 101, 3, 2024, 202403);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (6, 10, 1, 1, 0, 0, 0);
INSERT INTO FINSAL (PKEY, FINAL) VALUES (6, '31.12.2023 23:59:59');
INSERT INTO TINI (PKEY, PRNM, VLPAR, SECTION) VALUES (1, 'PAUSE1', '9/48', 'DOCH');
INSERT INTO SVIATKY (DI) VALUES ('01.01.2024');
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1) VALUES (1, 1, 1, 0.3333);
INSERT INTO CRKOL (FKEY, PSID) VALUES (1, 10);
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (101, 2023, 12, 2024, 1, 2, 0.0833);
INSERT INTO AUTOSALDO (PKEY, PSID, GID) VALUES (100, 10, -1);
INSERT INTO NPP150 (PKEY, PSID, GID) VALUES (100, -1, 101);
INSERT INTO STRAVENKY_EXCLUDED (PKEY, PSID) VALUES (1, 10);
SQL
run "$work/rows.sql" || { echo "FAIL in the sample rows"; exit 1; }

# One entry a line after two lines of set-up: isql names the failing line "At line N" (entry N - 2)
# or "After line N" (entry N - 1), counting entries from 1.
names=()
entries=()
{
  echo "SET BAIL ON;"
  echo "CONNECT '$db' $login;"
  name=
  while IFS= read -r line; do
    case $line in
    --*) name=$line ;;
    "") ;;
    *)
      names+=("$name")
      entries+=("$line")
      printf '%s;\n' "$line"
      ;;
    esac
  done <"$root/tests/db/sql_catalog.sql"
} >"$work/catalog.sql"

if ! err=$(run "$work/catalog.sql"); then
  at=$(sed -n 's/^At line \([0-9]*\) in file.*/\1/p' <<<"$err" | tail -n 1)
  after=$(sed -n 's/^After line \([0-9]*\) in file.*/\1/p' <<<"$err" | tail -n 1)
  i=$((${at:+at - 3}${after:+after - 2}))
  printf 'FAIL after %d entries: %s\n%s\n%s\n' "$i" "${names[$i]}" "${entries[$i]}" "$err"
  exit 1
fi
echo "${#entries[@]} entries ran"
