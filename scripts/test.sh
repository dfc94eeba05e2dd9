#!/usr/bin/env bash
# Builds and runs the whole test suite: the default preset with a check of its installed tree,
# then the same tests under the address and undefined-behaviour sanitizers, the driver, SDK and
# media-layer tests, the thread pool, timer queues and wave output under the thread sanitizer,
# then each fuzz target for a bounded time. Ends with the wall time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export VELM_WERROR=ON
JOBS=$(nproc)

stage_names=()
stage_seconds=()
current=""
current_start=0
# stage <name> <command...>: runs the command as one timed stage.
stage() {
    current=$1
    current_start=$SECONDS
    shift
    echo "=== $current ==="
    "$@"
    stage_names+=("$current")
    stage_seconds+=($((SECONDS - current_start)))
    current=""
}
print_time() {
    printf '%-24s %3d:%02d%s\n' "$1" $(($2 / 60)) $(($2 % 60)) "${3:-}"
}
print_times() {
    local i
    echo "=== stage times (wall, $JOBS cores) ==="
    for i in "${!stage_names[@]}"; do
        print_time "${stage_names[$i]}" "${stage_seconds[$i]}"
    done
    if [ -n "$current" ]; then
        print_time "$current" $((SECONDS - current_start)) " (failed)"
    fi
    print_time total "$SECONDS"
}
trap print_times EXIT

build() {
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$JOBS" "$@"
}

for preset in default asan; do
    stage "$preset build" build "$preset"
    stage "$preset tests" ctest --preset "$preset" -j "$JOBS" --label-exclude soak
    if [ "$preset" = default ]; then
        stage "installed tree" scripts/check-install.sh build/default
    fi
done

stage "fault soak" ctest --preset default -L soak

tsan_tests() {
    ctest --preset tsan -j "$JOBS" -L '^(driver|sdk|dshow|dshow_capture|moviemaker|matlab|halcon)$' \
        --label-exclude soak
    ctest --preset tsan -j "$JOBS" \
        -R '^(TimerQueue|TimerQueueRealClock|ThreadPool|WaveOut|CaptureTimerQueue)\.'
}
stage "tsan build" build tsan --target driver_tests \
    sdk_core_tests sdk_request_tests sdk_library_tests sdk_grab_tests sdk_codec_tests \
    dshow_baseclasses_tests dshow_graph_tests dshow_devices_tests dshow_types_tests \
    dshow_testing_tests dshow_avi_tests dshow_transform_tests dshow_system_classes_tests \
    win32_timer_queue_tests audio_tests moviemaker_recording_tests viewer_timer_tests \
    imaqkit_tests velmoraimaq_tests dshow_capture_filter_tests halconkit_tests hacqvelmora_tests
stage "tsan tests" tsan_tests

stage "fuzz build" build fuzz --target fuzz_driver_ioctl fuzz_driver_request fuzz_lut_file \
    fuzz_decode fuzz_log_format fuzz_dib_header fuzz_jpeg_read
stage "fuzz runs" fuzz/run.sh build/fuzz 15
