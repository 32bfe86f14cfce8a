#!/usr/bin/env bash
# Runs each fuzz target for SECONDS on its seed corpus (fuzz/corpus/TARGET) and on what earlier runs
# found (BUILD/fuzz-corpus/TARGET). A crash, leak, hang or sanitizer report ends the run with
# status 1, the report and the input that caused it.
# usage: run.sh BUILD SECONDS [TARGET...]
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bitmap fields font map fight script autoplay save)

# The longest input each target tries: a little more than its largest seed.
declare -A maxlen=([bitmap]=8192 [fields]=4096 [font]=8192 [map]=16384 [fight]=4096 [script]=8192 [autoplay]=16384 [save]=32768)

# The targets play the game in scratch folders of their own; memory is quicker than a disk for them.
# What the game prints goes to the log (its standard output is closed), shown only on a finding.
# They are made inside one folder of this run, removed at its end (a target that crashes cannot).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then TMPDIR=/dev/shm; fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-fuzz.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=0
for t in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$t"
    [ -x "$program" ] || { echo "fuzz: $program is missing (make fuzz builds it)" >&2; exit 2; }
    [ -n "${maxlen[$t]:-}" ] || { echo "fuzz: unknown target $t" >&2; exit 2; }
    found="$build/fuzz-corpus/$t"
    artifacts="$build/fuzz-artifacts/$t"
    log="$build/fuzz-artifacts/$t.log"
    mkdir -p "$found" "$artifacts"
    rm -f "$artifacts"/*
    # A script that loops without waiting runs up to a million steps before the stall check ends
    # it, which under the sanitizers takes up to about 20 s: an input is slow or hung past 60 s.
    "$program" -max_total_time="$seconds" -timeout=60 -report_slow_units=60 -rss_limit_mb=2560 -max_len="${maxlen[$t]}" \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "$found" "$here/corpus/$t" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [ $status -eq 0 ] && [ -z "$(ls -A "$artifacts")" ]; then
        echo "fuzz: $t: ${runs:-?} inputs in ${seconds}s, no finding"
        continue
    fi
    failed=1
    echo "fuzz: $t: FAILED (status $status) after ${runs:-?} inputs; the report:" >&2
    grep -v '^#[0-9]\|^INFO:\|^stat::' "$log" | head -n 80 | sed 's/^/  /' >&2
    for input in "$artifacts"/*; do
        [ -f "$input" ] || continue
        echo "fuzz: $t: the input, $input ($(stat -c %s "$input") bytes), replayed by: $program $input" >&2
        od -A d -c "$input" | head -n 40 | sed 's/^/  /' >&2
    done
done
exit $failed
