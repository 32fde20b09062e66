#!/usr/bin/env bash
# Fuzzes the local API's request parser and JSON body readers, each for a bounded time, under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with valid and broken requests from
# fuzz/corpus/. Usage: bench/fuzz-api.sh [seconds per target]   (default 180)
# Exits non-zero when a fuzzer finds a crash, a hang, a leak or a broken invariant; the input
# that did it is left under <build>/artifacts/. BUILD_DIR picks the clang build (build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-180}"
build="${BUILD_DIR:-build-fuzz}"

if [ "$build" = build-fuzz ] && ! make fuzz; then
  echo "make fuzz failed; building the API fuzzers alone" >&2
fi
cmake --build "$build" --target fuzz_http_parser fuzz_json_body

artifacts="$build/artifacts/"
mkdir -p "$artifacts"
for target in fuzz_http_parser fuzz_json_body; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "Fuzzing $target for ${seconds}s (seeds: fuzz/corpus/$target)"
  # New inputs go to the first folder; the seeds are read only. 64 KiB inputs cover the
  # largest body and head.
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "fuzz/corpus/$target"
done
