#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one, keeping what it finds:
# new inputs are merged into fuzz/corpus/<target>/ (only those that add coverage), crashes are
# left in the build folder and named at the end.
#   fuzz/run.sh [--runs N | --time SECONDS] [--jobs N] [target...]
# Default: 10,000,000 executions of every target. Prints executions, executions a second and
# coverage per target.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=10000000
seconds=
build_dir=${ZELT_FUZZ_BUILD_DIR:-build-fuzz}
targets=()
while (($#)); do
    case $1 in
    --runs) runs=$2; seconds=; shift ;;
    --time) seconds=$2; runs=; shift ;;
    -h | --help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "fuzz/run.sh: unknown option $1 (try --help)" >&2; exit 64 ;;
    *) targets+=("$1") ;;
    esac
    shift
done

command -v clang++ >/dev/null || { echo "fuzz/run.sh: needs clang (apt-get install clang libclang-rt-dev)" >&2; exit 1; }

if [[ ! -f $build_dir/build.ninja ]]; then
    mkdir -p "$build_dir"
    CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZELT_SANITIZE=ON -DZELT_BUILD_BENCH=OFF -DZELT_DESKTOP=OFF >"$build_dir/configure.log" 2>&1 ||
        { cat "$build_dir/configure.log"; exit 1; }
fi
if ((${#targets[@]} == 0)); then
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi
fuzzers=()
for t in "${targets[@]}"; do fuzzers+=("fuzz_$t"); done
cmake --build "$build_dir" --target "${fuzzers[@]}" >"$build_dir/fuzz-build.log" 2>&1 ||
    { tail -n 30 "$build_dir/fuzz-build.log"; echo "fuzz/run.sh: build failed" >&2; exit 1; }

limit=(-runs="$runs")
[[ -n $seconds ]] && limit=(-max_total_time="$seconds")

status=0
printf '%-16s %14s %12s %8s %8s %s\n' target executions "exec/s" cov ft result
for t in "${targets[@]}"; do
    fuzzer=$(find "$build_dir/fuzz" -maxdepth 1 -name "fuzz_$t" -type f)
    work=$build_dir/fuzz-work/$t
    rm -rf "$work" && mkdir -p "$work/new" "$work/merged" "$work/artifacts"
    log=$work/run.log
    ASAN_OPTIONS=detect_leaks=1 "$fuzzer" "${limit[@]}" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/new" "fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    result=clean
    ((rc)) && { result="FOUND $(ls "$work/artifacts" | head -1)"; status=1; }
    # Keep only the inputs that add coverage to what is committed.
    "$fuzzer" -merge=1 "fuzz/corpus/$t" "$work/new" >"$work/merge.log" 2>&1
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-16s %14s %12s %8s %8s %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
