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
  [ -x "$root/control" ] && "$root/control" stop
  rm -rf "$root"
}
trap cleanup EXIT

fb=/usr/lib/x86_64-linux-gnu/firebird/3.0
for item in plugins lib UDF firebird.msg plugins.conf; do
  ln -s "$fb/$item" "$root/$item"
done
# The character sets are loaded from the root folder itself, not through a link.
mkdir "$root/intl"
cp "$fb/intl/libfbintl.so" "$fb/intl/fbintl.conf" "$root/intl/"
cp /var/lib/firebird/3.0/system/security3.fdb "$root/"
# A port that nothing listens on.
port=
while [ -z "$port" ]; do
  candidate=$((20000 + RANDOM % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || port=$candidate
done
# Our own security database, so that servers of tests run side by side do not share one.
printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\nSecurityDatabase = %s\n' \
  "$port" "$root/security3.fdb" >"$root/firebird.conf"
printf 'security.db = %s/security3.fdb\n' "$root" >"$root/databases.conf"
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root

# The server checks passwords: give SYSDBA a known one in our copy of the security database.
printf "CREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1250;\n%s\n" \
  "$root/init.fdb" "ALTER USER SYSDBA PASSWORD 'masterkey'; COMMIT;" | isql-fb -q ||
  { echo "with_server: cannot prepare the security database"; exit 1; }

cat >"$root/control" <<SCRIPT
#!/usr/bin/env bash
# stop: ends the server (politely, then for certain); start: starts it and waits for its port.
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root
pidfile=$root/server.pid
case "\$1" in
stop)
  pid=\$(cat "\$pidfile" 2>/dev/null) || exit 0
  kill "\$pid" 2>/dev/null
  for _ in \$(seq 50); do
    kill -0 "\$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "\$pid" 2>/dev/null
  sleep 0.2
  rm -f "\$pidfile"
  ;;
start)
  /usr/sbin/firebird >>"$root/server.log" 2>&1 &
  echo \$! >"\$pidfile"
  for _ in \$(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
    sleep 0.1
  done
  exit 1
  ;;
esac
SCRIPT
chmod +x "$root/control"
"$root/control" start

export RAVK_TEST_SERVER="127.0.0.1/$port:$root/server.fdb"
export RAVK_TEST_SERVER_CONTROL=$root/control
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP # the program under test is an ordinary client
"$@"
