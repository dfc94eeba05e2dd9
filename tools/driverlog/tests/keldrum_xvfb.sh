#!/usr/bin/env bash
# The installed Keldrum under Xvfb: its window appears with its title; Space turns "Logging" on
# (the first control has the focus) and Enter presses the default button, Apply; Escape (the
# "Close" button's key) ends the program with exit code 0. The driver's Parameters key then holds
# the values Apply wrote, read back with the installed velmreg.
# Usage: keldrum_xvfb.sh <build directory>
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    program=$2
    "$program" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT # a failed step leaves no program behind
    # xdotool --sync waits for the window; timeout bounds the wait.
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Velmora Driver Manager$' |
        head -n 1)
    xwininfo -id "$window" | grep -q '"Velmora Driver Manager"'
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers space Return Escape
    status=0
    timeout 60 tail --pid="$pid" -f /dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "Keldrum did not end after Escape" >&2
        exit 1
    fi
    wait "$pid"
    exit $?
fi

build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/velm-keldrum-xvfb.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

export VELMORA_HOME=$work/home
mkdir -p "$VELMORA_HOME"
export VELMORA_SIM="mode=stepped" # one board that stays still
unset VELMORA_SIM_LIBRARY VELMORA_KERNEL_LIBRARY QT_QPA_PLATFORM
export LSAN_OPTIONS="suppressions=$(dirname "$0")/xvfb_lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$work/prefix/bin/Keldrum"

parameters='HKLM\SYSTEM\CurrentControlSet\Services\VELMKD\Parameters'
written=$("$work/prefix/bin/velmreg" query "$parameters")
for value in 'LogEnabled    REG_DWORD    0x1' 'BuffSize    REG_DWORD    0x100000'; do
    if ! grep -qF "$value" <<<"$written"; then
        echo "Apply did not write \"$value\"; the key holds:" >&2
        echo "$written" >&2
        exit 1
    fi
done
