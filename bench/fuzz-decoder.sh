#!/usr/bin/env bash
# Fuzzes the reply decoders for a bounded time each: the receiver's, seeded with the captured
# real replies, and Spotify's, seeded with the stored Web API replies.
# Usage: bench/fuzz-decoder.sh [seconds] [receiver|spotify]   (default 60 s each, both;
# FUZZ_JOBS=N runs N workers)
# Exits non-zero when a fuzzer finds a crash, a sanitizer report or a changed round trip;
# the input that did it is left under build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
which="${2:-all}"
jobs="${FUZZ_JOBS:-1}"

case "$which" in
  receiver) targets=(yxc_decoder) ;;
  spotify) targets=(spotify_decoder) ;;
  all) targets=(yxc_decoder spotify_decoder) ;;
  *) echo "unknown decoder: $which (receiver or spotify)" >&2; exit 2 ;;
esac

if ! make fuzz; then
  # Another fuzzer or library may not build; these need only their own libraries.
  echo "make fuzz failed; building the decoder fuzzers alone" >&2
  for target in "${targets[@]}"; do cmake --build build-fuzz --target "fuzz_$target"; done
fi

artifacts=build-fuzz/artifacts/
mkdir -p "$artifacts"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi

for target in "${targets[@]}"; do
  case "$target" in
    yxc_decoder) seeds=tests/data/realdata/yxc ;;
    spotify_decoder) seeds=tests/data/spotify ;;
  esac
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "Fuzzing $target for ${seconds}s (seeds: $seeds)"
  # New inputs go to the first folder; the seeds are read only.
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${parallel[@]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 \
    "$corpus" "$seeds"
done
