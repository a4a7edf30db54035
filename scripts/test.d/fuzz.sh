#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed budget from
# its committed seed corpus. A crash, a sanitizer report or a failed property
# fails the stage; the input that did it is kept in the build tree.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${VEMU_FUZZ_BUILD_DIR:-build-fuzz}
budget=${VEMU_FUZZ_SECONDS:-20}

# Configured afresh also when an earlier configure stopped half-way.
source scripts/lib/build-tree.sh
if ! configured "$build_dir"; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVEMU_FUZZ=ON \
    -DVEMU_WITH_QT=OFF -DVEMU_BUILD_TESTS=OFF -DVEMU_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" --parallel --target vemu_fuzzers

export ASAN_OPTIONS=disable_coredump=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The committed corpus is only read: new inputs go to a scratch folder, and a
# failing input lands in $build_dir/fuzz-findings/.
findings=$build_dir/fuzz-findings
mkdir -p "$findings"
pids=()
names=()
for seeds in tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work=$build_dir/fuzz-work/$name
  rm -rf "$work"
  mkdir -p "$work"
  "$build_dir/$name" -max_total_time="$budget" -timeout=5 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work" "$seeds" \
    >"$build_dir/fuzz-work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  log=$build_dir/fuzz-work/$name.log
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "$name: no failure in $runs runs (${budget} s)"
  else
    failed=1
    echo "$name: FAILED, log follows; the input is in $findings/" >&2
    tail -n 40 "$log" >&2
  fi
done
exit "$failed"
