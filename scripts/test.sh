#!/usr/bin/env bash
# Sets up, builds everything and runs every test: the extra stages in
# scripts/test.d/ (sanitizer build, fuzzers, the package, the web page,
# Windows under Wine), then the main suite. A stage that fails does not stop
# the others: every stage and the main suite run, each one's result is listed
# at the end, and the script fails if any of them failed. It ends in ctest's
# own closing lines (the "tests passed" summary and any failed tests' names).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
build_dir=${VEMU_BUILD_DIR:-build}

results=()
failed=0

# run_stage NAME CMD...: runs one stage, notes its result and its time.
run_stage() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  if ((status == 0)); then
    results+=("ok      $name ($((SECONDS - started)) s)")
  else
    results+=("FAILED  $name (status $status, $((SECONDS - started)) s)")
    failed=1
  fi
}

for stage in scripts/test.d/*.sh; do
  [[ -e $stage ]] || continue
  run_stage "$(basename "$stage" .sh)" bash "$stage"
done

# The main suite last, so that its own output is the end of the log; ctest
# also writes it to a file, from which its closing lines are repeated below
# the stages' results. A suite that finds no test at all fails.
log=$(mktemp /tmp/vemu-ctest.XXXXXX)
trap 'rm -f "$log"' EXIT
main_suite() (
  cd "$build_dir"
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --no-tests=error --output-log "$log"
)
run_stage "main suite" main_suite

echo
echo "== results"
printf '%s\n' "${results[@]}"
if grep -q 'tests passed, ' "$log"; then
  sed -n '/tests passed, /,$p' "$log" | grep -v '^\[ERROR_MESSAGE\] *$'
else
  echo "The main suite printed no summary (ran no test): see its output above."
fi
exit "$failed"
