#!/bin/sh
# Applies the house style (.clang-format) to every tracked C++ file; with --check, only lists the files
# that differ from it and fails if there are any.
set -eu
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null || FORMAT=clang-format
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    bad=0
    for f in $files; do
        if ! "$FORMAT" --style=file "$f" | cmp -s - "$f"; then
            echo "$f"
            bad=1
        fi
    done
    exit $bad
fi
echo "$files" | xargs "$FORMAT" --style=file -i
