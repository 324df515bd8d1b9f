#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS seconds (default
# 300), nice'd, starting from its seed corpus in fuzz/corpus/<name>/. New inputs go to
# build-fuzz/corpus/<name>/; a crash is written as build-fuzz/crash-<name>-*. Usage:
#   scripts/fuzz.sh [SECONDS] [TARGET...]      TARGET: ini, import_json, capital_amount, print_template, account_file
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-300}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(ini import_json capital_amount print_template account_file)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
nice cmake --build build-fuzz -j2 --target $(printf 'fuzz_%s ' "${TARGETS[@]}")
for t in "${TARGETS[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== fuzz_$t for ${SECONDS_EACH} s"
  ASAN_OPTIONS=detect_leaks=0 nice build-fuzz/fuzz/fuzz_$t -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 \
    -artifact_prefix="build-fuzz/crash-$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>&1 | grep -E "^#[0-9]+ +DONE|Done [0-9]+ runs|ERROR|SUMMARY|crash-" || true
done
