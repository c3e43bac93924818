#!/usr/bin/env bash
# Starts a Firebird server of our own on 127.0.0.1 (a free port, its own configuration, security
# database and lock folder in a temporary folder), runs the given test program with
# RAVK_TEST_SERVER naming a database path through that server, and stops the server at the end.
# RAVK_TEST_SERVER_CONTROL names a script that stops ("stop") and starts ("start") the server
# again, for tests of a restart.
# Usage: with_server.sh PROGRAM [ARGUMENTS...]
set -u
root=$(mktemp -d)
cleanup() {
  status=$?
  [ -x "$root/control" ] && "$root/control" stop
  if [ "$status" -ne 0 ]; then
    echo "with_server: the server's stops and starts, its output and its log:"
    cat "$root/server.log" "$root/firebird.log" 2>/dev/null
  fi
  rm -rf "$root"
}
trap cleanup EXIT

# The server's root: the engine and its lock folder as scripts/firebird-root makes them, with a
# configuration of its own below.
"$(dirname "$0")/../../scripts/firebird-root" "$root" >/dev/null ||
  { echo "with_server: cannot make the server's Firebird root"; exit 1; }
# A port that nothing listens on, below the range of ports that the system hands out for the local
# end of a connection: a port from that range can be taken by any program's connection while our
# server is stopped between the restarts of a test, and the server could not listen on it again.
read -r ephemeral _ </proc/sys/net/ipv4/ip_local_port_range
[ "$ephemeral" -gt 12000 ] || { echo "with_server: no ports below $ephemeral to choose from"; exit 1; }
port=
while [ -z "$port" ]; do
  candidate=$((10000 + RANDOM % (ephemeral - 10000)))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || port=$candidate
done
# Our own security database, so that servers of tests run side by side do not share one; it is
# made empty, so that it needs nothing of the system's, which only the firebird group may read.
printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\nSecurityDatabase = %s\n' \
  "$port" "$root/security3.fdb" >"$root/firebird.conf"
printf 'security.db = %s/security3.fdb\n' "$root" >"$root/databases.conf"

# The server checks passwords: SYSDBA gets a known one in that security database.
printf "CREATE DATABASE '%s' USER 'SYSDBA';\n%s\n" "$root/security3.fdb" \
  "CREATE OR ALTER USER SYSDBA PASSWORD 'masterkey'; COMMIT;" |
  FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root isql-fb -q ||
  { echo "with_server: cannot prepare the security database"; exit 1; }

cat >"$root/control" <<SCRIPT
#!/usr/bin/env bash
# stop: ends the server (politely, then for certain) and waits until it is gone, port and all;
# start: starts it and waits for its port. Each step is noted in server.log.
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root
pidfile=$root/server.pid
note() { echo "\$(date +%T.%N) \$*" >>"$root/server.log"; }
gone() { # waits up to \$2 tenths of a second for process \$1 to end (a zombie has ended)
  local state
  for _ in \$(seq "\$2"); do
    read -r _ _ state _ </proc/"\$1"/stat 2>/dev/null || return 0
    [ "\$state" = Z ] && return 0
    sleep 0.1
  done
  return 1
}
case "\$1" in
stop)
  pid=\$(cat "\$pidfile" 2>/dev/null) || exit 0
  kill "\$pid" 2>/dev/null
  if ! gone "\$pid" 50; then
    note "stop: server \$pid still runs after 5 s, killed"
    kill -9 "\$pid" 2>/dev/null
    gone "\$pid" 300 || { note "stop: server \$pid does not end"; exit 1; }
  fi
  rm -f "\$pidfile"
  note "stop: server \$pid ended"
  ;;
start)
  /usr/sbin/firebird >>"$root/server.log" 2>&1 &
  pid=\$!
  echo "\$pid" >"\$pidfile"
  note "start: server \$pid"
  for _ in \$(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
    gone "\$pid" 1 && break # waits a tenth of a second while the server runs
  done
  note "start: server \$pid does not listen on port $port; what uses the port:"
  ss -tanp 2>/dev/null | grep ":$port " >>"$root/server.log"
  exit 1
  ;;
esac
SCRIPT
chmod +x "$root/control"
"$root/control" start || { echo "with_server: the Firebird server did not start"; exit 1; }

export RAVK_TEST_SERVER="127.0.0.1/$port:$root/server.fdb"
export RAVK_TEST_SERVER_CONTROL=$root/control
# The program under test keeps its own Firebird root for the databases it opens itself.
"$@"
