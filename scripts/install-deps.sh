#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its benchmarks need.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config bzip2
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libgl-dev
  libsqlite3-dev libpq-dev libsodium-dev libxlsxwriter-dev zlib1g-dev libminizip-dev libzint-dev
  unicode-data fonts-noto-cjk qt6-translations-l10n
  postgresql
  xvfb xauth
  poppler-utils zbar-tools
  libfiu-dev fiu-utils
  dpkg-dev fakeroot lintian desktop-file-utils appstream librsvg2-bin
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
