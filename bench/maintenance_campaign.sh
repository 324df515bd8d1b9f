#!/usr/bin/env bash
# Maintenance beside a working client: ROUNDS rounds each of compact, restore and clear-business through
# velmora-cli while another velmora-cli imports one bill after another in a loop, on SQLite and on
# PostgreSQL (a throwaway server, as scripts/test.sh starts one). After every round: the account file
# passes `pragma integrity_check` (SQLite) and `velmora-cli check`, and every bill whose number the client
# printed is in the account set or in the safety copy the operation made. Then ROUNDS rounds of two
# restores at once (of two different backups: the set must hold what the successful one says) and of two
# backups to one file at once (every one that says 备份成功 must have left a file that restores).
#   bench/maintenance_campaign.sh [ROUNDS] [ENGINES] [BILLS]   (defaults 20, "sqlite pg", 400; needs build/)
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-20}
ENGINES=${2:-sqlite pg}
BILLS=${3:-400}
CLI=$PWD/build/src/velmora-cli
[ -x "$CLI" ] || { echo "build velmora-cli first (./scripts/build.sh)"; exit 1; }
WORK=$(mktemp -d /tmp/velmora-maint.XXXXXX)
PGDIR=""
AS_PG=()
CLIENT_PID=""
cleanup() {
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null || true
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
  "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
    -o "-p 5432 -k $PGDIR -c listen_addresses=''" start >/dev/null || { cat "$PGDIR/server.log"; exit 1; }
}

# N purchase bills of two lines each (the account set the operations work on).
bills_file() {
  local n=$1 prefix=$2 out="" i
  for ((i = 0; i < n; i++)); do
    [ -n "$out" ] && out+=$',\n'
    out+="{\"ref\":\"$prefix$i\",\"kind\":2001,\"date\":\"2026-03-10\",\"partner\":\"东方五金\",\"handler\":\"张三\",\"lines\":["
    out+="{\"goods\":\"螺丝$((i % 40))\",\"unit\":\"个\",\"qty\":3,\"price\":2.25,\"warehouse\":\"一号库\"},"
    out+="{\"goods\":\"螺母$((i % 17))\",\"unit\":\"个\",\"qty\":1,\"price\":4,\"warehouse\":\"二号库\"}]}"
  done
  printf '{"documents":[\n%s\n]}\n' "$out"
}

# The ids of the documents in the account set, or in a safety copy.
ids_in_set() {
  if [ "$ENGINE" = sqlite ]; then
    sqlite3 "$DIR/data/$CODE.db" "select id from t_inout"
  else
    psql -h "$PGDIR" -p 5432 -U postgres -d "$CODE" -Atc "select id from t_inout"
  fi
}
ids_in_copy() {
  if [ "$ENGINE" = sqlite ]; then
    sqlite3 "$1" "select id from t_inout"
  else
    "$PGBIN/pg_restore" --data-only --table=t_inout -f - "$1" | awk '/^COPY /{on=1;next} /^\\\.$/{on=0} on{split($0,f,"\t"); print f[2]}'
  fi
}

# The client: one bill per run of the tool, each with its own reference, until the stop file appears.
client_loop() {
  local round=$1 n=0
  while [ ! -e "$DIR/stop" ]; do
    printf '{"documents":[{"ref":"c%s-%s","kind":2001,"date":"2026-03-11","partner":"西城商店","handler":"张三","lines":[{"goods":"垫片","unit":"个","qty":1,"price":1.5,"warehouse":"一号库"}]}]}\n' \
      "$round" "$n" >"$DIR/client.json"
    "$CLI" --dir "$DIR" --account "$CODE" import "$DIR/client.json" --yes >>"$DIR/printed" 2>>"$DIR/client.err" || true
    n=$((n + 1))
  done
}

status=0
for ENGINE in $ENGINES; do
  DIR=$WORK/$ENGINE
  mkdir -p "$DIR"
  if [ "$ENGINE" = pg ]; then
    [ -n "$PGDIR" ] || start_postgres
    printf '[DataSource]\r\nNet=1\r\nuserid=postgres\r\ndatasource=%s:5432\r\n' "$PGDIR" >"$DIR/config.ini"
  fi
  ext=.db
  [ "$ENGINE" = pg ] && ext=.dump
  n=0
  for op in compact restore clear; do
    n=$((n + 1))
    CODE=m$n
    cli() { "$CLI" --dir "$DIR" "$@"; }
    cli account create "$CODE" 维护测试 >/dev/null
    bills_file "$BILLS" "b" >"$DIR/bills.json"
    cli --account "$CODE" import "$DIR/bills.json" --yes >/dev/null
    mkdir -p "$DIR/backups"
    cli --account "$CODE" backup "$DIR/backups/base$ext" --force >/dev/null
    ok=0 refused=0 failed=0 integrity_failures=0 check_failures=0 lost=0 printed_total=0
    start=$(date +%s)
    for ((round = 1; round <= ROUNDS; round++)); do
      rm -f "$DIR/stop" "$DIR/printed" "$DIR/client.err"
      touch "$DIR/printed"
      client_loop "$round" &
      CLIENT_PID=$!
      sleep "0.$((RANDOM % 5))$((RANDOM % 10))"
      case $op in
        compact) args=(compact) ;;
        restore) args=(restore "$DIR/backups/base$ext" --yes) ;;
        clear) args=(clear-business --yes) ;;
      esac
      if cli --account "$CODE" "${args[@]}" >"$DIR/op.out" 2>"$DIR/op.err"; then
        ok=$((ok + 1))
      elif grep -q '正在被其他程序\|正在进行另一项数据维护' "$DIR/op.err"; then
        refused=$((refused + 1))
      else
        failed=$((failed + 1))
        echo "$ENGINE $op round $round: $(head -c 400 "$DIR/op.err")"
      fi
      sleep 0.3
      touch "$DIR/stop"
      wait "$CLIENT_PID" || true
      CLIENT_PID=""
      if [ "$ENGINE" = sqlite ]; then
        result=$(sqlite3 "$DIR/data/$CODE.db" "pragma integrity_check" 2>&1 || true)
        if [ "$result" != ok ]; then
          integrity_failures=$((integrity_failures + 1))
          echo "$ENGINE $op round $round: integrity_check: $(echo "$result" | head -c 300)"
        fi
      fi
      if ! cli --account "$CODE" check >"$DIR/check.out" 2>&1; then
        check_failures=$((check_failures + 1))
        echo "$ENGINE $op round $round: check: $(head -c 300 "$DIR/check.out")"
      fi
      # Every number the client printed: in the account set, or in the safety copy of this round.
      copy=$(grep -o '保存在 .*' "$DIR/op.out" | head -n 1 | sed 's/^保存在 //' || true)
      { ids_in_set; [ -n "$copy" ] && ids_in_copy "$copy"; } | sort -u >"$DIR/present"
      grep -v '^$' "$DIR/printed" | grep -v ' ' | sort -u >"$DIR/numbers" || true
      printed_total=$((printed_total + $(wc -l <"$DIR/numbers")))
      missing=$(comm -23 "$DIR/numbers" "$DIR/present" | wc -l)
      if [ "$missing" -gt 0 ]; then
        lost=$((lost + missing))
        echo "$ENGINE $op round $round: $missing printed numbers in neither the set nor the safety copy: $(comm -23 "$DIR/numbers" "$DIR/present" | head -n 5 | tr '\n' ' ')"
      fi
      # Restore and clear leave the set as the backup or empty: the next round starts from the same data.
      [ "$op" = compact ] || cli --account "$CODE" restore "$DIR/backups/base$ext" --yes >/dev/null 2>&1 || true
    done
    seconds=$(($(date +%s) - start))
    echo "$ENGINE $op: $ROUNDS rounds in ${seconds} s: $ok done, $refused refused (account set in use), $failed failed;" \
      "integrity_check failures $integrity_failures, check failures $check_failures;" \
      "$printed_total numbers printed by the client, $lost in neither the set nor the safety copy"
    [ "$integrity_failures" -eq 0 ] && [ "$check_failures" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$failed" -eq 0 ] || status=1
  done
done
# Two maintenance runs at once on one account set.
for ENGINE in $ENGINES; do
  DIR=$WORK/$ENGINE
  ext=.db
  [ "$ENGINE" = pg ] && ext=.dump
  CODE=m9
  cli() { "$CLI" --dir "$DIR" "$@"; }
  cli account create "$CODE" 并发维护 >/dev/null
  bills_file 50 "x" >"$DIR/x.json"
  cli --account "$CODE" import "$DIR/x.json" --yes >/dev/null
  cli --account "$CODE" backup "$DIR/backups/x$ext" --force >/dev/null
  bills_file 30 "y" >"$DIR/y.json"
  cli --account "$CODE" import "$DIR/y.json" --yes >/dev/null
  cli --account "$CODE" backup "$DIR/backups/y$ext" --force >/dev/null
  wrong=0 both_refused=0 one_done=0 both_done=0
  for ((round = 1; round <= ROUNDS; round++)); do
    cli --account "$CODE" restore "$DIR/backups/x$ext" --yes >"$DIR/ra.out" 2>"$DIR/ra.err" &
    a=$!
    cli --account "$CODE" restore "$DIR/backups/y$ext" --yes >"$DIR/rb.out" 2>"$DIR/rb.err" &
    b=$!
    wait $a || true
    wait $b || true
    held=$(ids_in_set | wc -l)
    said=""
    grep -q '恢复成功' "$DIR/ra.out" && said+=" 50"
    grep -q '恢复成功' "$DIR/rb.out" && said+=" 80"
    case $(echo $said | wc -w) in
      0) both_refused=$((both_refused + 1)) ;;
      1) one_done=$((one_done + 1))
         if [ "$held" -ne "$(echo $said)" ]; then wrong=$((wrong + 1)); echo "$ENGINE two restores, round $round: said$said, holds $held"; fi ;;
      2) both_done=$((both_done + 1))
         # One after the other: the set holds what the later one brought; each message named its own.
         grep -q "单据 50 张" "$DIR/ra.out" && grep -q "单据 80 张" "$DIR/rb.out" || { wrong=$((wrong + 1)); echo "$ENGINE two restores, round $round: messages disagree"; } ;;
    esac
    [ "$(echo $said | wc -w)" -ne 2 ] || [ "$held" -eq 50 ] || [ "$held" -eq 80 ] || { wrong=$((wrong + 1)); echo "$ENGINE two restores, round $round: holds $held"; }
  done
  echo "$ENGINE two restores at once: $ROUNDS rounds: $one_done with one done and one refused, $both_done both done one after the other," \
    "$both_refused both refused; $wrong where the set did not hold what the messages said"
  [ "$wrong" -eq 0 ] || status=1

  bad=0 lost_race=0 io_errors=0 successes=0
  for ((round = 1; round <= ROUNDS; round++)); do
    rm -f "$DIR/backups/same$ext"
    cli --account "$CODE" backup "$DIR/backups/same$ext" >"$DIR/ba.out" 2>"$DIR/ba.err" &
    a=$!
    cli --account "$CODE" backup "$DIR/backups/same$ext" >"$DIR/bb.out" 2>"$DIR/bb.err" &
    b=$!
    wait $a || true
    wait $b || true
    for r in ba bb; do
      if grep -q '备份成功' "$DIR/$r.out"; then
        successes=$((successes + 1))
        cli --account "$CODE" restore "$DIR/backups/same$ext" >"$DIR/probe.out" 2>&1 || true
        grep -q '单据数' "$DIR/probe.out" || { bad=$((bad + 1)); echo "$ENGINE two backups, round $round: said 备份成功 but: $(head -c 300 "$DIR/probe.out")"; }
      elif grep -q '另一个备份同时写入' "$DIR/$r.err"; then
        lost_race=$((lost_race + 1))
      else
        grep -qi 'disk I/O' "$DIR/$r.err" && io_errors=$((io_errors + 1))
        bad=$((bad + 1))
        echo "$ENGINE two backups, round $round: $(head -c 300 "$DIR/$r.err")"
      fi
    done
  done
  echo "$ENGINE two backups to one file at once: $ROUNDS rounds: $successes said 备份成功 (each file restorable unless counted below)," \
    "$lost_race said they lost the race; $bad failures ($io_errors disk I/O errors)"
  [ "$bad" -eq 0 ] || status=1
done
exit $status
