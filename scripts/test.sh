#!/usr/bin/env bash
# Sets up, builds everything and runs every test. Ends in ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
build_dir=${VEMU_BUILD_DIR:-build}

# Extra test stages (sanitizer build, fuzzers, other platforms) live in
# scripts/test.d/ and run before the main suite, so ctest's summary is last.
for stage in scripts/test.d/*.sh; do
  [[ -e $stage ]] || continue
  echo "== $(basename "$stage")"
  bash "$stage"
done

cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
