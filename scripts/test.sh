#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and runs every test with CTest
# (labels core, pg, ui). The server is stopped again whatever the tests do.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh

PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
PGDIR=$(mktemp -d /tmp/velmora-pg.XXXXXX)
AS_PG=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$PGDIR"
  AS_PG=(runuser -u postgres --)
fi
stop_server() {
  "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGDIR"
}
trap stop_server EXIT

# Unix socket only, in the server's own folder: the port merely names the socket file, so it never
# collides with another server on the machine.
PORT=5432
"${AS_PG[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 \
  || { cat "$PGDIR/initdb.log"; exit 1; }
"${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
  -o "-p $PORT -k $PGDIR -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50" \
  start >/dev/null || { cat "$PGDIR/server.log"; exit 1; }

export VELMORA_PG_HOST="$PGDIR" VELMORA_PG_PORT="$PORT" VELMORA_PG_USER=postgres
cd build
ctest --output-on-failure -j2 "$@"
