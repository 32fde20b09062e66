#!/usr/bin/env bash
# Runs every test of a build folder. GUI and D-Bus tests get a private session bus, so no
# stray bus or service is left behind; the tests start any other peer they need themselves.
set -euo pipefail
build_dir=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
