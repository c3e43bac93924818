#!/usr/bin/env bash
# Starts a Firebird server of our own on 127.0.0.1 (a free port, its own configuration, security
# database and lock folder in a temporary folder), runs the given test program with
# RAVK_TEST_SERVER naming a database path through that server, and stops the server at the end.
# Usage: with_server.sh PROGRAM [ARGUMENTS...]
set -u
root=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    # The server may take its time or ignore the polite signal; it never outlives the test.
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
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
printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n' "$port" \
  >"$root/firebird.conf"
printf 'security.db = %s/security3.fdb\n' "$root" >"$root/databases.conf"
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root

# The server checks passwords: give SYSDBA a known one in our copy of the security database.
printf "CREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1250;\n%s\n" \
  "$root/init.fdb" "ALTER USER SYSDBA PASSWORD 'masterkey'; COMMIT;" | isql-fb -q ||
  { echo "with_server: cannot prepare the security database"; exit 1; }

/usr/sbin/firebird >"$root/server.log" 2>&1 &
pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

export RAVK_TEST_SERVER="127.0.0.1/$port:$root/server.fdb"
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP # the program under test is an ordinary client
"$@"
