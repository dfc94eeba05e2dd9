#!/usr/bin/env bash
# Builds and runs the whole test suite: the default preset with a check of its installed tree,
# then the same tests under the address and undefined-behaviour sanitizers, the driver, SDK and
# media-layer tests, the thread pool, timer queues and wave output under the thread sanitizer,
# then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export VELM_WERROR=ON
JOBS=$(nproc)

for preset in default asan; do
    echo "=== preset $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS"
    ctest --preset "$preset" -j "$JOBS" --label-exclude soak
    if [ "$preset" = default ]; then
        echo "=== installed tree ==="
        scripts/check-install.sh build/default
    fi
done

echo "=== fault soak ==="
ctest --preset default -L soak

echo "=== preset tsan ==="
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$JOBS" --target driver_tests \
    sdk_core_tests sdk_request_tests sdk_library_tests sdk_grab_tests sdk_codec_tests \
    dshow_baseclasses_tests dshow_graph_tests dshow_devices_tests dshow_types_tests \
    dshow_testing_tests dshow_avi_tests dshow_transform_tests \
    win32_timer_queue_tests audio_tests moviemaker_recording_tests viewer_timer_tests \
    imaqkit_tests velmoraimaq_tests dshow_capture_filter_tests halconkit_tests hacqvelmora_tests
ctest --preset tsan -j "$JOBS" -L '^(driver|sdk|dshow|dshow_capture|moviemaker|matlab|halcon)$' --label-exclude soak
ctest --preset tsan -j "$JOBS" -R '^(TimerQueue|TimerQueueRealClock|ThreadPool|WaveOut|CaptureTimerQueue)\.'

echo "=== preset fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS" \
    --target fuzz_driver_ioctl fuzz_driver_request fuzz_lut_file fuzz_decode fuzz_log_format \
    fuzz_dib_header fuzz_jpeg_read
fuzz/run.sh build/fuzz 15
