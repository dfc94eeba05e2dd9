#!/usr/bin/env bash
# The main job: builds and installs every deliverable into ./install.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
cmake --install build/release --prefix "$PWD/install"
echo "installed into $PWD/install (bin/, lib/, include/)"

# The viewer on the default simulated board, when there is a screen to show it on.
if [[ -n "${DISPLAY:-}" ]]; then
    echo "starting install/bin/Velmora (press Grab Sequence for live pictures)"
    QT_QPA_PLATFORM=xcb exec "$PWD/install/bin/Velmora"
else
    echo "no display: start the viewer with DISPLAY set, e.g. DISPLAY=:0 install/bin/Velmora,"
    echo "or on a virtual screen: xvfb-run -s '-screen 0 2560x1600x24' install/bin/Velmora"
fi
