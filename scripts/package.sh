#!/usr/bin/env bash
# Builds the Debian package into dist/ (velmora_<version>_<arch>.deb) from the build in build/, and
# checks it with lintian (the package is refused when lintian reports an error).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cmake --build build --target package_files
mkdir -p dist
(cd build && cpack -G DEB)
deb=$(ls -t dist/velmora_*.deb | head -n 1)
echo "$deb"
# Warnings and notes are shown; an error fails the build of the package.
lintian --tag-display-limit 0 "$deb" || { echo "lintian found errors in $deb"; exit 1; }
