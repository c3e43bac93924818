#!/usr/bin/env bash
# ravkdemodb told to stop while it builds, by Ctrl+C (SIGINT), SIGTERM or its terminal closing
# (SIGHUP), ends soon with exit code 1 and its own line that says so, and leaves neither the
# database nor its .part file; it never ends by the signal itself (a crash, or the signal's
# default). The signals come at moments spread over a whole build, and once while a statement
# that would run for minutes runs.
# Usage: interrupt_test.sh ISL DEMODB SCHEMA
set -u
. "$(dirname "$0")/common.sh"

# Every signal takes its default action in the program, whatever the shell that runs the test
# ignores (a background command ignores SIGINT; nohup ignores SIGHUP).
run=(env --default-signal=INT,TERM,HUP "$demodb")

now() { date +%s%N; }

# halt PID: stops the program and waits until every thread of it has stopped, so that what its
# files show is where it stands; false when it has ended.
halt() {
  kill -STOP "$1" 2>/dev/null || return 1
  for _ in $(seq 1000); do
    sed 's/.*) //' /proc/"$1"/task/*/stat 2>/dev/null | cut -d' ' -f1 | grep -qv '^[Tt]$' ||
      return 0
    sleep 0.001
  done
  return 0
}

# finish NAME PID SIGNAL: sends SIGNAL (SIGCONT where the program was halted and signalled), and
# expects the program to end within $limit s, interrupted; $work/out holds its output.
finish() {
  local name=$1 pid=$2 signalled took
  signalled=$(now)
  ended "$name" "$pid" "$3" "$limit"
  took=$((($(now) - signalled) / 1000000))
  echo "$name: ended after $took ms"
  [ "$code" -eq 1 ] && [ "$(cat "$work/out")" = "ravkdemodb: interrupted; $db was not written" ] ||
    fail "$name: exit $code after $took ms: $(cat "$work/out")"
  [ ! -e "$db" ] && [ ! -e "$db.part" ] || fail "$name: left $(ls "$work" | grep built)"
  slowest=$((took > slowest ? took : slowest))
}

db=$work/built.fdb
start=$(now)
"${run[@]}" --schema "$schema" --today 2025-03-12 "$db" >/dev/null 2>&1 ||
  { echo "FAIL: cannot build the database"; exit 1; }
whole=$((($(now) - start) / 1000000))
rm -f "$db"
# Seconds from the signal to the end: about one on a quiet machine, where a build takes about as
# long; the engine's start, which no signal cuts short, takes longer on a busy one.
limit=$((whole / 500 > 10 ? whole / 500 : 10))

# The moments: sevenths of a whole build from 0 to 6, after the program is ready, each signal at
# each; until 21 builds were signalled while they ran. A build that has already written its
# database when the signal would come is let finish, and tells nothing but how long a whole build
# now takes (the machine's load changes while the test runs).
signals=(INT TERM HUP)
estimate=$whole
signalled=0
late=0
slowest=0
for attempt in $(seq 0 59); do
  ((signalled < 21)) || break
  signal=${signals[attempt % 3]}
  delay=$((estimate * (attempt % 7) / 7))
  name="SIG$signal $delay ms into a build of $estimate ms"
  rm -f "$db" "$db.part"
  start=$(now)
  "${run[@]}" --schema "$schema" --today 2025-03-12 "$db" >"$work/out" 2>&1 &
  pid=$!
  if ! takes_signals "$pid" "$(basename "$demodb")"; then
    wait "$pid"
    fail "$name: ended before it blocked its signals, exit $?: $(cat "$work/out")"
    continue
  fi
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if ! halt "$pid" || [ -e "$db" ]; then
    kill -CONT "$pid" 2>/dev/null
    wait "$pid" || fail "$name: a build that was done: exit $?: $(cat "$work/out")"
    estimate=$((($(now) - start) / 1000000))
    late=$((late + 1))
    continue
  fi
  kill -"$signal" "$pid"
  finish "$name" "$pid" CONT
  signalled=$((signalled + 1))
done
((signalled >= 21)) || fail "only $signalled builds were signalled while they ran, $late had ended"

# A statement that runs for minutes is cancelled: the schema ends with a count over four copies
# of the catalogue of fields. The signal comes once the build has made its file and had time to
# reach that statement.
{
  cat "$schema"
  echo "CREATE TABLE SLOW_COUNT (N BIGINT);"
  echo "INSERT INTO SLOW_COUNT SELECT COUNT(*) FROM RDB\$FIELDS A, RDB\$FIELDS B, RDB\$FIELDS C, RDB\$FIELDS D;"
} >"$work/slow.sql"
rm -f "$db" "$db.part"
"${run[@]}" --schema "$work/slow.sql" --today 2025-03-12 "$db" >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 600); do
  [ -e "$db.part" ] && break
  sleep 0.1
done
sleep 2
finish "SIGINT in a statement that runs for minutes" "$pid" INT

echo "interrupt: $signalled builds signalled while they ran ($late had ended), the slowest ended $slowest ms after its signal; a whole build took $whole ms"
exit "$failures"
