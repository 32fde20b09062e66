#!/usr/bin/env bash
# Runs every test of a build folder. GUI and D-Bus tests get a private session bus, so no
# stray bus or service is left behind; the tests start any other peer they need themselves.
# CTEST_PARALLEL_LEVEL, when set, is how many tests run at once (default: one per core).
set -euo pipefail
build_dir=${1:-build}
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-tests.sh: CTEST_PARALLEL_LEVEL must be a number of tests (1 or more), not \"$jobs\"." >&2
  exit 2
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
