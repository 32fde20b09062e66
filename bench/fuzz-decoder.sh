#!/usr/bin/env bash
# Fuzzes the receiver reply decoder for a bounded time, seeded with the captured real replies.
# Usage: bench/fuzz-decoder.sh [seconds]   (default 60; FUZZ_JOBS=N runs N workers)
# Exits non-zero when the fuzzer finds a crash, a sanitizer report or a changed round trip;
# the input that did it is left under build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${FUZZ_JOBS:-1}"

if ! make fuzz; then
  # Another fuzzer or library may not build; this one needs only the receiver library.
  echo "make fuzz failed; building the decoder fuzzer alone" >&2
  cmake --build build-fuzz --target fuzz_yxc_decoder
fi

fuzzer=build-fuzz/fuzz/fuzz_yxc_decoder
corpus=build-fuzz/corpus/yxc_decoder
artifacts=build-fuzz/artifacts/
mkdir -p "$corpus" "$artifacts"

echo "Fuzzing the reply decoder for ${seconds}s (seeds: tests/data/realdata/yxc)"
# New inputs go to the first folder; the real replies are read as seeds only.
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
"$fuzzer" -max_total_time="$seconds" "${parallel[@]}" -print_final_stats=1 \
  -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 \
  "$corpus" tests/data/realdata/yxc
