#!/usr/bin/env bash
# kill -9 at scale: IMPORTS imports of small bill files through velmora-cli, each killed with SIGKILL at a
# random moment, on SQLite and on PostgreSQL (a throwaway server, as scripts/test.sh starts one). After
# every kill: `velmora-cli check` must pass; the same file imported again must print, for every bill the
# killed run had printed, that same number (so every printed number is stored, once) and store the rest.
# At the end every bill of every file is stored exactly once and `check` passes.
#   bench/kill_imports.sh [IMPORTS] [ENGINES]     (defaults 1000 and "sqlite pg"; needs build/ built)
set -euo pipefail
cd "$(dirname "$0")/.."
IMPORTS=${1:-1000}
ENGINES=${2:-sqlite pg}
CLI=$PWD/build/src/velmora-cli
[ -x "$CLI" ] || { echo "build velmora-cli first (./scripts/build.sh)"; exit 1; }
WORK=$(mktemp -d /tmp/velmora-kill.XXXXXX)
PGDIR=""
AS_PG=()
cleanup() {
  if [ -n "$PGDIR" ]; then
    "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PGDIR"
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export VELMORA_TODAY=2026-03-31
unset VELMORA_HOME

start_postgres() {
  PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  PGDIR=$(mktemp -d /tmp/velmora-pg.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$PGDIR"
    AS_PG=(runuser -u postgres --)
  fi
  "${AS_PG[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 \
    || { cat "$PGDIR/initdb.log"; exit 1; }
  # The server keeps its defaults for durability (fsync on): a killed client must not depend on it.
  "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
    -o "-p 5432 -k $PGDIR -c listen_addresses=''" start >/dev/null || { cat "$PGDIR/server.log"; exit 1; }
}

GOODS=(螺丝 螺母 垫片 铆钉 弹簧 轴承)
# File i: 1–4 bills of 1–3 lines, purchases and (now and then) sales, each bill with its own reference.
bill_file() {
  local i=$1 file=$2 bills=$((1 + RANDOM % 4)) out="" b l lines kind partner price
  for ((b = 0; b < bills; b++)); do
    kind=2001; partner=东方五金; price=2.25
    if ((RANDOM % 3 == 0)); then kind=2002; partner=西城商店; price=3.5; fi
    lines=""
    for ((l = 0; l < 1 + RANDOM % 3; l++)); do
      [ -n "$lines" ] && lines+=","
      lines+="{\"goods\":\"${GOODS[$((RANDOM % 6))]}\",\"unit\":\"个\",\"qty\":$((1 + RANDOM % 5)),\"price\":$price,\"warehouse\":\"$([ $((l % 2)) -eq 0 ] && echo 一号库 || echo 二号库)\"}"
    done
    [ -n "$out" ] && out+=$',\n'
    out+="{\"ref\":\"k$i-$b\",\"kind\":$kind,\"date\":\"2026-03-10\",\"partner\":\"$partner\",\"handler\":\"张三\",\"lines\":[$lines]}"
  done
  printf '{"documents":[\n%s\n]}\n' "$out" >"$file"
  echo "$bills"
}

stored_count() {
  if [ "$1" = sqlite ]; then
    sqlite3 "$DIR/data/k1.db" "select count(*) from t_inout"
  else
    psql -h "$PGDIR" -p 5432 -U postgres -d k1 -Atc "select count(*) from t_inout"
  fi
}

status=0
for engine in $ENGINES; do
  DIR=$WORK/$engine
  mkdir -p "$DIR"
  if [ "$engine" = pg ]; then
    [ -n "$PGDIR" ] || start_postgres
    printf '[DataSource]\r\nNet=1\r\nuserid=postgres\r\ndatasource=%s:5432\r\n' "$PGDIR" >"$DIR/config.ini"
  fi
  cli() { "$CLI" --dir "$DIR" "$@"; }
  cli account create k1 断电测试 >/dev/null
  # A first, unkilled import: how long one takes, so that the kills fall inside the work.
  bill_file 0 "$DIR/calibrate.json" >/dev/null
  t0=$(date +%s%N)
  cli --account k1 import "$DIR/calibrate.json" --yes >/dev/null
  span_ms=$((($(date +%s%N) - t0) / 1000000 + 20))
  expected=$(stored_count "$engine")
  kills=0 finished=0 check_failures=0 number_failures=0 stored_before_kill=0
  start=$(date +%s)
  for ((i = 1; i <= IMPORTS; i++)); do
    bills=$(bill_file "$i" "$DIR/f.json")
    expected=$((expected + bills))
    ms=$((RANDOM % span_ms))
    # The tool itself in the background (not a shell function), so that the kill reaches it.
    "$CLI" --dir "$DIR" --account k1 import "$DIR/f.json" --yes >"$DIR/killed.out" 2>/dev/null &
    pid=$!
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    if kill -9 "$pid" 2>/dev/null; then kills=$((kills + 1)); else finished=$((finished + 1)); fi
    wait "$pid" 2>/dev/null || true
    if ! cli --account k1 check >"$DIR/check.out" 2>&1; then
      check_failures=$((check_failures + 1))
      echo "$engine import $i (kill after ${ms} ms): check failed: $(head -c 400 "$DIR/check.out")"
    fi
    # The re-run prints the stored number of every bill already in (by its reference) and saves the rest.
    if ! cli --account k1 import "$DIR/f.json" --yes >"$DIR/rerun.out" 2>"$DIR/rerun.err"; then
      number_failures=$((number_failures + 1))
      echo "$engine import $i: the re-run failed: $(head -c 400 "$DIR/rerun.err")"
      continue
    fi
    printed=$(wc -l <"$DIR/killed.out")
    stored_before_kill=$((stored_before_kill + printed))
    if [ "$(wc -l <"$DIR/rerun.out")" -ne "$bills" ] || ! head -n "$printed" "$DIR/rerun.out" | cmp -s - "$DIR/killed.out"; then
      number_failures=$((number_failures + 1))
      echo "$engine import $i (kill after ${ms} ms): printed $(tr '\n' ' ' <"$DIR/killed.out"), stored $(tr '\n' ' ' <"$DIR/rerun.out")"
    fi
  done
  seconds=$(($(date +%s) - start))
  stored=$(stored_count "$engine")
  final_check=passed
  cli --account k1 check >"$DIR/check.out" 2>&1 || { final_check=failed; status=1; }
  [ "$stored" -eq "$expected" ] || status=1
  [ "$check_failures" -eq 0 ] && [ "$number_failures" -eq 0 ] || status=1
  echo "$engine: $IMPORTS imports in ${seconds} s (kill moment 0–${span_ms} ms): $kills killed, $finished finished first;" \
    "numbers printed before a kill: $stored_before_kill; check failures after a kill: $check_failures;" \
    "printed numbers missing or changed: $number_failures; bills stored: $stored of $expected; final check $final_check"
done
exit $status
