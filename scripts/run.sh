#!/usr/bin/env bash
# The main job: builds and installs every deliverable into ./install.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
cmake --install build/release --prefix "$PWD/install"
echo "installed into $PWD/install (bin/, lib/, include/)"
