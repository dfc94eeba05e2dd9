#!/usr/bin/env bash
# Checks the installed tree as a user of the SDK sees it: installs a build into a temporary
# prefix, compiles the clients of scripts/install-check/ against that prefix only and runs them
# on the default free-running board with a fresh VELMORA_HOME.
# Usage: scripts/check-install.sh [build directory, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

work=$(mktemp -d "${TMPDIR:-/tmp}/velm-install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
clients=scripts/install-check

cmake --install "$build" --prefix "$prefix" >/dev/null

# Nothing but the prefix: no include or library path of the source or build tree.
use_prefix=(-I"$prefix/include" -L"$prefix/lib" -Wl,-rpath,"$prefix/lib")
cc -std=c11 -Wall -Wextra -Werror "$clients/grab_to_bmp.c" "${use_prefix[@]}" -lORVSDI \
    -o "$work/grab_to_bmp"
c++ -std=c++17 -Wall -Wextra -Werror "$clients/decode_matches_bmp.cpp" "${use_prefix[@]}" \
    -lORVSDI -o "$work/decode_matches_bmp"
cc -std=c11 -Wall -Wextra -Werror "$clients/image_libraries.c" "${use_prefix[@]}" -lORVSDI \
    -ljpeg -ltiff -o "$work/image_libraries"
cc -std=c11 -Wall -Wextra -Werror "$clients/late_signal_audio.c" "${use_prefix[@]}" -lORVSDI \
    -o "$work/late_signal_audio"
# A DirectShow client links the COM runtime only, as a Windows one links ole32.
c++ -std=c++17 -Wall -Wextra -Werror "$clients/dshow_client.cpp" "${use_prefix[@]}" -lvelmcom \
    -o "$work/dshow_client"

export VELMORA_HOME=$work/home
export VELMORA_TIME_SCALE=${VELMORA_TIME_SCALE:-10}
unset VELMORA_SIM VELMORA_SIM_LIBRARY VELMORA_KERNEL_LIBRARY
mkdir -p "$VELMORA_HOME"
"$work/grab_to_bmp" "$work/c.bmp"
"$work/decode_matches_bmp" "$work/cpp.bmp"
"$work/image_libraries" "$work"
"$work/dshow_client" "$work/graph.avi"
# The input has no signal for its first 125 frames (5 s): audio starts before it comes.
VELMORA_SIM='board fault=loss@0+125' VELMORA_TIME_SCALE=1 "$work/late_signal_audio"

# The simulated image-acquisition toolbox registers the installed adaptor, lists its device and
# acquires in both formats into one MAT-file, which matio reads back.
imaq=$prefix/bin/velm-imaq-host
"$imaq" register "$prefix/lib/VelmoraIMAQ.so" >/dev/null
listing=$("$imaq" hwinfo)
grep -q 'device 1 "velmoraimaq"' <<<"$listing" || { echo "hwinfo: $listing" >&2; exit 1; }
"$imaq" acquire velmoraimaq 1 --frames 3 --mat "$work/frames.mat" --var rgb >/dev/null
"$imaq" acquire velmoraimaq 1 --set Format=YCrCb_20bit --frames 3 --mat "$work/frames.mat" \
    --var ycrcb >/dev/null
variables=$(matdump -f whos "$work/frames.mat")
for expected in "rgb +1080x1920x3x3 .*mxUINT8_CLASS" "ycrcb +1080x1920x3x3 .*mxUINT8_CLASS" \
    "rgb_times +3x1 .*mxDOUBLE_CLASS"; do
    grep -Eq "$expected" <<<"$variables" || { echo "frames.mat: no $expected" >&2; exit 1; }
done

# The simulated acquisition host opens the default board through each installed interface in its
# own layout and grabs synchronously and through its emulated asynchronous grabbing into TIFF
# files of three planes the input's size, which tiffinfo reads. A run is tried up to three
# times: on a heavily loaded machine a snap can miss the SDK's 500 ms time-out.
halcon=$prefix/bin/velm-halcon-host
for build in Halcon90:4 Halcon80:3 Halcon70:3; do
    for mode in sync async; do
        out=$work/halcon-${build%:*}-$mode
        for attempt in 1 2 3; do
            "$halcon" --version "${build#*:}" --frames 2 --output "$out" \
                $([ $mode = async ] && echo --emulate-async) "Velmora-${build%:*}" >/dev/null &&
                break
            [ $attempt -lt 3 ] || exit 1
        done
        for image in "$out"/image001.tif "$out"/image002.tif; do
            info=$(tiffinfo "$image")
            grep -q "Image Width: 1920 Image Length: 1080" <<<"$info" &&
                grep -q "Samples/Pixel: 3" <<<"$info" || { echo "$image: $info" >&2; exit 1; }
        done
    done
done

# The capture filters as a DirectShow application finds them: registered from the installed
# module, recorded from the default board through the AVI Mux; the file holds what was printed.
"$prefix/bin/velmregsvr" /s "$prefix/lib/VelmCapture.so"
"$prefix/bin/velm-dshow-capture" --frames 25 --output "$work/capture.avi" | tee "$work/capture.txt"
printed=$(sed -n 's/^video frames delivered: //p' "$work/capture.txt")
probe() {
    ffprobe -v error -count_packets -select_streams "$1" \
        -show_entries stream="$2" -of default=noprint_wrappers=1:nokey=1 "$work/capture.avi"
}
[ "$(probe v codec_name,width,height)" = "$(printf 'rawvideo\n1920\n1080')" ]
[ "$(probe v nb_read_packets)" = "$printed" ]
[ "$(probe a sample_rate,channels)" = "$(printf '48000\n2')" ]
[ "$(probe a nb_frames)" -gt 0 ] && [ $(($(probe a nb_frames) % 2000)) -eq 0 ]

# The simulated video editor loads the installed record module by its name (found on the library
# path) and records 50 frames of the default board at its real rate; ffprobe reads 25 frames a
# second and 48 kHz stereo of whole audio blocks.
LD_LIBRARY_PATH=$prefix/lib VELMORA_AUDIO=null VELMORA_TIME_SCALE=1 \
    "$prefix/bin/velm-premiere-host" --frames 50 --file "$work/premiere.avi" >"$work/premiere.txt" ||
    { cat "$work/premiere.txt" >&2; exit 1; }
premiere() {
    ffprobe -v error -select_streams "$1" -show_entries stream="$2" \
        -of default=noprint_wrappers=1:nokey=1 "$work/premiere.avi"
}
[ "$(premiere v r_frame_rate,nb_frames)" = "$(printf '25/1\n50')" ]
[ "$(premiere a sample_rate,channels)" = "$(printf '48000\n2')" ]
samples=$(($(ffmpeg -v error -i "$work/premiere.avi" -map 0:a -f s24le - | wc -c) / 6))
[ "$samples" -gt 0 ] && [ $((samples % 2000)) -eq 0 ]
echo "installed tree: VelmCapture registered, $printed frames and whole audio blocks recorded"
echo "installed tree: velm-halcon-host grabbed through the three acquisition interfaces"
echo "installed tree: velm-premiere-host recorded 50 frames and $samples samples through VelmRecorder.so"
echo "installed tree: clients built against $prefix only and passed"
