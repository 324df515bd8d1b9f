#!/usr/bin/env bash
# Many clients at full counts: CLIENTS velmora-cli processes import BILLS three-line bills each into one
# account set at the same time, on SQLite and on PostgreSQL (the throwaway server of scripts/test.sh),
# then the same checks as the CTest test (every bill stored once, no twin names, stock = lines, check
# clean). Usage: bench/concurrent_clients.sh [CLIENTS] [BILLS]   (defaults 8 and 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
export VELMORA_CONCURRENT_CLIENTS=${1:-8} VELMORA_CONCURRENT_BILLS=${2:-1000}
./scripts/test.sh -R '^cli(_pg)?$' --timeout 7200 -V 2>&1 | grep -E "clients x|TestConcurrentClients|Passed|Failed|FAIL" || true
