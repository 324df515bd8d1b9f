#!/usr/bin/env bash
# The branch-office figures from one command: a throwaway PostgreSQL server on a TCP port of 127.0.0.1
# (default durability: fsync and synchronous commit on), the delaying proxy (bench/latency_proxy.py) in
# front of it, and velmora-bench-link at each round-trip time; the server and the proxy are stopped
# again whatever happens.
#
#   bench/branch_link.sh                       RTT 0, 20 and 60 ms; the 10,000-line import at 0 and 20 ms
#   RTTS=0,60 IMPORT_RTTS=0 bench/branch_link.sh --saves 9
#
# The import file is made by the shared generator (1,000 documents, about 10,000 lines) in the run's
# folder. BUILD names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RTTS=${RTTS:-0,20,60}
IMPORT_RTTS=${IMPORT_RTTS:-0,20}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
DIR=$(mktemp -d /tmp/velmora-link.XXXXXX)
AS_PG=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$DIR"
  AS_PG=(runuser -u postgres --)
fi
PROXY_PID=
cleanup() {
  if [ -n "$PROXY_PID" ]; then kill "$PROXY_PID" 2>/dev/null || true; wait "$PROXY_PID" 2>/dev/null || true; fi
  "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap cleanup EXIT

# Three free ports of 127.0.0.1: the server, the proxy and the proxy's control.
read -r PGPORT PROXYPORT CONTROLPORT < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

"${AS_PG[@]}" "$PGBIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1 \
  || { cat "$DIR/initdb.log"; exit 1; }
"${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w \
  -o "-p $PGPORT -k $DIR -c listen_addresses=127.0.0.1 -c max_connections=50" start >/dev/null \
  || { cat "$DIR/server.log"; exit 1; }

python3 bench/latency_proxy.py --listen "$PROXYPORT" --target "127.0.0.1:$PGPORT" --control "$CONTROLPORT" &
PROXY_PID=$!
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $CONTROLPORT)).close()" 2>/dev/null && break
  sleep 0.1
done

python3 ../shared/bench/gen_dataset.py -W 5 -G 1000 -N 1000 -o "$DIR/import" >/dev/null

"$BUILD/bench/velmora-bench-link" --server "127.0.0.1:$PGPORT" --proxy "127.0.0.1:$PROXYPORT" --control "$CONTROLPORT" \
  --user postgres --rtts "$RTTS" --import "$DIR/import" --import-rtts "$IMPORT_RTTS" "$@"
