# shellcheck shell=bash
# Sourced by the test stages in scripts/test.d/: the one summary line each
# ends with, named after the stage's script and with the seconds it took.
STAGE_NAME=$(basename "$0" .sh)
STAGE_STARTED=$SECONDS

# summary TEXT: the stage's summary line.
summary() {
  echo "$STAGE_NAME: $1 ($((SECONDS - STAGE_STARTED)) s)"
}

# fail TEXT: the summary line of a failure; the stage ends with status 1.
fail() {
  summary "FAILED: $*"
  exit 1
}
