# shellcheck shell=bash
# Shared by the program tests, which source it: a temporary folder removed at exit, the count of
# failures, a demo database and the checks of what a program answers. Every wait is bounded.
# Usage: . common.sh ISL DEMODB SCHEMA; the remaining arguments stay in "$@" of the caller.
isl=$1
demodb=$2
schema=$3
work=$(mktemp -d)
# Only this shell removes it: a shell forked for a program and ended by a signal before it becomes
# the program runs the exit trap too.
main_shell=$BASHPID
trap '[ "$BASHPID" = "$main_shell" ] && rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

"$demodb" --schema "$schema" --today 2025-03-12 "$work/demo.fdb" >/dev/null ||
  { echo "FAIL: cannot build the demo database"; exit 1; }

# settings FOLDER DATABASE: a vk.ini in FOLDER that opens DATABASE through the embedded engine.
settings() {
  mkdir -p "$1"
  printf '[INWEB]\nDBPATH=%s\nDBPASSWORD=masterkey\n' "$2" >"$1/vk.ini"
}

# The script that makes a Firebird root of one's own.
firebird_root_script=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../scripts/firebird-root")

# firebird_root DIR MODE: a Firebird root of its own in DIR (scripts/firebird-root), whose engine
# runs in MODE (Super or Classic).
firebird_root() {
  "$firebird_root_script" "$1" >/dev/null
  printf 'ServerMode = %s\n' "$2" >"$1/firebird.conf"
}

# expect NAME PROGRAM CODE TEXT [ARGUMENTS...]: the program ends with CODE and TEXT in its output,
# which is left in $output for further checks.
expect() {
  local code
  output=$("$2" "${@:5}" 2>&1 </dev/null)
  code=$?
  if [ "$code" -ne "$3" ] || [[ "$output" != *"$4"* ]]; then
    fail "$1: exit $code, output: $output"
  fi
}

# blocks_stop_signals NAME PID: every thread of the program keeps SIGINT and SIGTERM blocked (bits
# 1 and 14 of SigBlk), for the program to take them, but for the one that waits to take them
# (sigwait lets them through while it waits): a thread that did not would run the database
# engine's own handler, which shuts the engine down under the program.
blocks_stop_signals() {
  local task mask
  for task in /proc/"$2"/task/*; do
    mask=$(sed -n 's/^SigBlk:\s*//p' "$task/status" 2>/dev/null) || continue
    [ -n "$mask" ] && (((16#$mask & 0x4002) != 0x4002)) || continue
    [[ $(cat "$task/wchan" 2>/dev/null) == *sigtimedwait* ]] && continue
    fail "$1: thread ${task##*/} does not block the stop signals ($mask, in $(cat "$task/wchan"))"
  done
}

# takes_signals PID PROGRAM: waits until the process has become PROGRAM (the shell that starts it
# blocks signals for a moment too) and blocked its stop signals (SIGINT and SIGTERM, bits 1 and 14,
# blocked together with SIGHUP), or waits to take them (sigwait lets them through while it waits),
# so that from then on they are its to take; false when it ends first or takes a minute.
takes_signals() {
  local key value name state mask end=$((SECONDS + 60))
  while ((SECONDS < end)); do
    mask=
    { while read -r key value; do
      case $key in
      Name:) name=$value ;;
      State:) state=$value ;;
      SigBlk:) mask=$value ;;
      esac
    done <"/proc/$1/status"; } 2>/dev/null || return 1
    # An ended program, not yet waited for, shows every signal blocked.
    [ -n "$mask" ] && [[ $state != Z* ]] || return 1
    [ "$name" = "$2" ] && { (((16#$mask & 0x4002) == 0x4002)) ||
      [[ $(cat "/proc/$1/wchan" 2>/dev/null) == *sigtimedwait* ]]; } && return 0
    sleep 0.01
  done
  return 1
}

# ended NAME PID SIGNAL LIMIT: sends SIGNAL to the program and waits at most LIMIT seconds for it
# to end, after which it is killed and the test fails; its exit code is left in $code.
ended() {
  kill -"$3" "$2" 2>/dev/null
  for _ in $(seq $(($4 * 100))); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.01
  done
  if kill -0 "$2" 2>/dev/null; then
    kill -KILL "$2"
    fail "$1: still running $4 s after SIG$3"
  fi
  wait "$2"
  code=$?
}

# serves NAME LIMIT PROGRAM ARGUMENTS...: starts the program on a free port of $bind (127.0.0.1
# unless set), waits for it to tell its address and checks that every thread of it blocks the stop
# signals, stops it with SIGTERM and expects exit code 0 within LIMIT seconds.
serves() {
  local name=$1 limit=$2 program=$3 out=$work/serve.out
  local address=${bind:-127.0.0.1} shown
  shown=$address
  [[ $address == *:* ]] && shown="[$address]"
  shift 3
  # The last program's output goes first: its address would otherwise be taken for this one's,
  # and the SIGTERM sent to a shell not yet become the program.
  rm -f "$out"
  "$program" "$@" --port 0 --bind "$address" >"$out" 2>&1 </dev/null &
  local pid=$!
  # Up to a minute to start: seconds on a quiet machine, more beside a full parallel run.
  for _ in $(seq 600); do
    grep -qF "serving on http://$shown:" "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  blocks_stop_signals "$name" "$pid"
  ended "$name" "$pid" TERM "$limit"
  if [ "$code" -ne 0 ] || ! grep -qF "serving on http://$shown:" "$out"; then
    fail "$name: exit $code, output: $(cat "$out")"
  fi
}
