#!/usr/bin/env bash
# Installs every Debian package the build, tests and benchmarks need.
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache git lld
    clang clang-14 libclang-rt-14-dev clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsqlite3-dev sqlite3
    libtiff-dev libtiff-tools libjpeg62-turbo-dev libturbojpeg0-dev libomp-dev
    libavcodec-dev libswscale-dev libavutil-dev libyuv-dev
    libavformat-dev libswresample-dev ffmpeg
    qt6-base-dev qt6-svg-dev xvfb xauth x11-apps fonts-dejavu-core xdotool x11-utils
    libasound2-dev libsodium-dev
    libmatio-dev matio-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
