#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (RIGMON_FUZZ=ON) and runs each for
# SECONDS on a working copy of its seed corpus, then prints per target the
# executions, executions per second, corpus size and any finding.
#
#   fuzz/run.sh SECONDS [TARGET...]        e.g. fuzz/run.sh 600 wire record
#
# Targets: wire record ini cp936 unescape pattern json (all when none is named).
# The build and the working corpora go to build-fuzz/ (RIGMON_FUZZ_DIR to put
# them elsewhere): corpus/<target> grows from run to run, a finding lands in
# findings/<target>/ as crash-*, timeout-*, oom-* or leak-*. The targets run
# one after the other under nice; the exit code is 1 when any found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?"usage: fuzz/run.sh SECONDS [TARGET...]"}
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(wire record ini cp936 unescape pattern json)
dir=${RIGMON_FUZZ_DIR:-build-fuzz}

# Longest input per target: a few lines, a file, a page of JSON.
declare -A max_len=([wire]=4096 [record]=2048 [ini]=4096 [cp936]=1024 [unescape]=1024 [pattern]=512 [json]=4096)

for target in "${targets[@]}"; do
    [ -n "${max_len[$target]:-}" ] || { echo "unknown target: $target" >&2; exit 2; }
done
command -v clang++ >/dev/null || { echo "fuzz/run.sh needs clang++ (apt-get install clang libclang-rt-dev)" >&2; exit 2; }
if [ ! -f "$dir/build.ninja" ]; then
    # Debug keeps Qt's own index checks (Q_ASSERT in its headers); -O1 keeps it fast.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DRIGMON_FUZZ=ON -DRIGMON_WITH_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$dir" --target "${targets[@]/#/fuzz_}"

found=0
for target in "${targets[@]}"; do
    corpus="$dir/corpus/$target"
    findings="$dir/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
    log="$dir/findings/$target.log"
    touch "$findings/.start"
    status=0
    nice -n 10 "$dir/bin/fuzz_$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len="${max_len[$target]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    size=$(find "$corpus" -type f | wc -l)
    printf '%-9s %12s executions %8s exec/s  corpus %6s inputs' "$target" "${runs:-?}" "${speed:-?}" "$size"
    artifacts=$(find "$findings" -type f -newer "$findings/.start" ! -name .start)
    if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
        found=1
        echo "  FINDING (exit $status, log $log)"
        [ -z "$artifacts" ] || printf '    %s\n' $artifacts
    else
        echo "  no findings"
    fi
done
exit $found
