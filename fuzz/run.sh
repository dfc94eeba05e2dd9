#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, as many at once as there are cores, each starting
# from its seed corpus in fuzz/corpus/<target> (files named crash-* reproduce open findings and
# are left out). Prints the executions and the inputs per second of each target and fails when
# one of them finds a crash; the crashing input is kept and named.
# Usage: fuzz/run.sh <build directory of the fuzz preset> [seconds per target]
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=${2:-15}
root=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velm_fuzz_run.XXXXXX")

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# A freed block waits in the sanitizer's quarantine before it is used again, so that a use after
# free is caught. A run this short never fills the default 256 MB: every allocation then takes
# fresh pages, and the page faults took most of each driver input. 32 MB still holds the frees
# of hundreds of inputs.
export ASAN_OPTIONS=quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}
# Inputs are picked with less energy the longer they run: a corpus otherwise fills with the
# costliest inputs (the largest pictures, the longest scripts), which mutate into more of the
# same; in a bounded run that took most of the time and found no more coverage than quick ones.
common=(-max_total_time="$seconds" -rss_limit_mb=4096 -timeout=60 -print_final_stats=1
    -entropic_scale_per_exec_time=1)

# The driver targets check leaks of the kernel pool themselves; a leak scan after every input
# would make them ten times slower, so memory leaks are looked for once, at exit.
declare -A extra=([driver_ioctl]="-detect_leaks=0" [driver_request]="-detect_leaks=0")
# The rates a target should reach on a machine doing nothing else, printed beside the rate it ran.
declare -A wanted=([driver_ioctl]=1000 [driver_request]=1000 [decode]=2000)

targets=(driver_ioctl driver_request lut_file decode log_format dib_header jpeg_read)

# run_target <target>: one bounded run; its output goes to <target>.log, its status to <target>.status.
run_target() {
    local target=$1 corpus=$work/corpus/$1 status=0
    mkdir -p "$corpus"
    find "$root/corpus/$target" -maxdepth 1 -type f ! -name 'crash-*' -exec cp {} "$corpus/" \; \
        2>/dev/null || true
    # shellcheck disable=SC2086
    "$build/fuzz/fuzz_$target" "${common[@]}" ${extra[$target]:-} \
        -artifact_prefix="$work/$target-" "$corpus" >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
}

# The targets run side by side, one per core; each still runs for its full time.
for target in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= $(nproc))); do
        wait -n || true
    done
    run_target "$target" &
done
wait
# The rate follows the machine's load, printed beside it.
load=$(cut -d' ' -f1 /proc/loadavg)

failed=()
for target in "${targets[@]}"; do
    log=$work/$target.log
    if [[ $(cat "$work/$target.status") != 0 ]]; then
        failed+=("$target")
        tail -n 60 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    echo "fuzz_$target: ${runs:-?} executions in ${seconds}s, ${rate:-?} inputs per second" \
        "${wanted[$target]:+(wanted: ${wanted[$target]}) }at load $load"
done

if ((${#failed[@]})); then
    echo "fuzz targets that found a crash: ${failed[*]} (inputs and logs in $work)"
    exit 1
fi
rm -rf "$work"
