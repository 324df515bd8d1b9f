#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer into build-asan/ and runs the
# core and command-line tests on SQLite (extra arguments go to CTest). The fault-injection test is left
# out: its preloaded wrappers cannot come before the sanitizer runtime.
#   scripts/sanitize.sh [--ui] [CTest arguments]
# --ui runs the desktop program's offscreen window tests (label ui) instead. Leaks inside the system's
# font and display libraries, which Qt loads once per process, are suppressed (scripts/lsan.supp); every
# other leak, and every address or undefined-behaviour finding, fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."
label=core
if [ "${1:-}" = "--ui" ]; then
  label=ui
  shift
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON >/dev/null
nice cmake --build build-asan -j2
cd build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
nice ctest --output-on-failure -L "$label" -E '^faults$' "$@"
