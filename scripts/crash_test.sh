#!/usr/bin/env bash
# kill -9 of velmora-cli at random moments of backup, compact, restore, clear-business and initialise on the
# demo account set (SQLite). After every kill the account set must open, pass `velmora-cli check`, and show
# the figures from before the command or from after it — never anything else. The tests in tests/cli kill
# the tool at each named step; this script adds kills at moments nobody chose.
#   scripts/crash_test.sh [ROUNDS]      (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
CLI=$PWD/build/src/velmora-cli
ROUNDS=${1:-20}
WORK=$(mktemp -d /tmp/velmora-crash.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export VELMORA_TODAY=2026-06-30

cli() { "$CLI" --dir "$WORK" --account 001 "$@"; }
# The figures a user reads: the stock list and the receivables over the whole period, and the operators.
figures() {
  { cli report 3003 --from 2026-01-01 --to 2026-12-31 --format csv
    cli report 3002 --from 2026-01-01 --to 2026-12-31 --format csv
    cli operator list; } 2>/dev/null | md5sum | cut -d' ' -f1
}

"$CLI" --dir "$WORK" demo 001 >/dev/null 2>&1
cli backup "$WORK/full.db" >/dev/null
FULL=$(figures)
cli clear-business --yes >/dev/null
CLEARED=$(figures)
cli initialise --yes >/dev/null
EMPTY=$(figures)
cli restore "$WORK/full.db" --yes >/dev/null
[ "$(figures)" = "$FULL" ] || { echo "restore of the full backup does not give its figures"; exit 1; }

ops=(backup compact restore clear-business initialise)
failures=0
for ((round = 1; round <= ROUNDS; round++)); do
  op=${ops[$((RANDOM % ${#ops[@]}))]}
  case $op in
    restore) cli clear-business --yes >/dev/null; before=$CLEARED; after=$FULL; args=(restore "$WORK/full.db" --yes) ;;
    clear-business) cli restore "$WORK/full.db" --yes >/dev/null; before=$FULL; after=$CLEARED; args=(clear-business --yes) ;;
    initialise) cli restore "$WORK/full.db" --yes >/dev/null; before=$FULL; after=$EMPTY; args=(initialise --yes) ;;
    backup) before=$(figures); after=$before; args=(backup "$WORK/round$round.db") ;;
    compact) before=$(figures); after=$before; args=(compact) ;;
  esac
  # Up to 2.5 s: the operations take from a fraction of a second to about two seconds on the demo set.
  ms=$((RANDOM % 2500))
  delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
  # The tool itself in the background (not a shell function), so that the kill reaches it.
  "$CLI" --dir "$WORK" --account 001 "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null && killed=yes || killed="no (finished first)"
  wait "$pid" 2>/dev/null || true
  if ! cli check >/dev/null 2>"$WORK/check.err"; then
    echo "round $round: $op killed after ${delay}s: check failed: $(cat "$WORK/check.err")"
    failures=$((failures + 1))
    continue
  fi
  now=$(figures)
  if [ "$now" != "$before" ] && [ "$now" != "$after" ]; then
    echo "round $round: $op killed after ${delay}s: figures are neither those from before nor from after"
    failures=$((failures + 1))
    continue
  fi
  state=$([ "$now" = "$before" ] && echo before || echo after)
  [ "$before" = "$after" ] && state="unchanged"
  # A backup file under its name is always a whole one that restore accepts.
  if [ "$op" = backup ] && [ -e "$WORK/round$round.db" ]; then
    shown=$(cli restore "$WORK/round$round.db" 2>/dev/null || true)
    if [[ "$shown" != *单据数* ]]; then
      echo "round $round: backup killed after ${delay}s left a file restore refuses"
      failures=$((failures + 1))
      continue
    fi
    state="$state; the backup file is whole"
  fi
  echo "round $round: $op, kill after ${delay}s: killed $killed; check passed; figures $state"
done
echo "$ROUNDS rounds, $failures failures"
[ "$failures" -eq 0 ]
