#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program. On first start it creates the default
# account set 001 (默认账套); log in as 超级用户 with an empty password.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/src/velmora "$@"
