#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (undefined behaviour is fatal, not just reported) in its own tree and runs
# the unit suite there. A memory fault or an overflow that happens to give the
# right answer in the normal build fails here.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${VEMU_ASAN_BUILD_DIR:-build-asan}
cxx=${VEMU_ASAN_CXX:-g++}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# GCC 12's flow analysis is thrown off by the sanitizers' instrumentation and
# reports -Wmaybe-uninitialized inside libstdc++'s own std::regex; the normal
# build keeps the warning.
flags+=" -Wno-maybe-uninitialized"

# Configured afresh also when an earlier configure stopped half-way.
source scripts/lib/build-tree.sh
if ! configured "$build_dir" -DVEMU_BUILD_TESTS=ON; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVEMU_BUILD_TESTS=ON -DVEMU_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" --parallel

# A report is an error: abort (no core file) with a non-zero status, and print
# UBSan's stack so the report says where.
# No strict_string_checks: with it, strndup on a buffer that is not
# NUL-terminated (libxkbcommon does so while Qt connects to X) is reported as an
# overflow, and the saver could not start in the process tests.
# allocator_may_return_null: an absurd request fails as it does with the C
# library's malloc (a settings value in QSettings' @Variant syntax can ask Qt
# for 48 GB), instead of ASan ending the process; Qt copes with the failure.
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:disable_coredump=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/test.d/lsan.supp:print_suppressions=0

cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
