#!/usr/bin/env bash
# scripts/run-tests.sh runs as many tests at once as CTEST_PARALLEL_LEVEL says, one per core
# when it is unset or empty, and refuses a value that is no number of tests. A stand-in ctest
# on PATH prints the arguments it was given.
#   check-run-tests-parallel-level.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
printf '#!/bin/sh\necho "$@"\n' >"$stub/ctest"
chmod +x "$stub/ctest"

run() {
  env "$@" PATH="$stub:$PATH" bash "$source_dir/scripts/run-tests.sh" some-build 2>&1
}
jobs_of() {
  sed -n 's/.* -j \([^ ]*\) .*/\1/p' <<<"$1"
}

failed=0
cores=$(nproc)
fewer=$((cores > 1 ? cores - 1 : 1))
more=$((cores + 3))
for case in "$fewer:CTEST_PARALLEL_LEVEL=$fewer" "$more:CTEST_PARALLEL_LEVEL=$more" "$cores:-u CTEST_PARALLEL_LEVEL" \
            "$cores:CTEST_PARALLEL_LEVEL="; do
  want=${case%%:*}
  read -r -a setting <<<"${case#*:}"
  got=$(jobs_of "$(run "${setting[@]}")")
  if [ "$got" != "$want" ]; then
    echo "FAILED: ${setting[*]}: ctest ran with -j '$got', not -j $want"
    failed=1
  fi
done
for bad in 0 two -3 "2 4"; do
  if out=$(run CTEST_PARALLEL_LEVEL="$bad"); then
    echo "FAILED: CTEST_PARALLEL_LEVEL='$bad' ran the tests: $out"
    failed=1
  elif ! grep -q "CTEST_PARALLEL_LEVEL must be a number of tests" <<<"$out"; then
    echo "FAILED: CTEST_PARALLEL_LEVEL='$bad' was refused without saying why: $out"
    failed=1
  fi
done
exit $failed
