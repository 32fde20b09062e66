#!/usr/bin/env bash
# Builds and runs bench/parser_scaling.cpp against the API library of a build folder, to show
# that the request parser's work grows linearly with the size of a request, even when a
# client sends one byte per read. Usage: bench/parser-scaling.sh [build-dir]
# (An optimised build gives the meaningful figures: cmake -DCMAKE_BUILD_TYPE=Release.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build_dir" --target tw_ReceiverAPI >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -I"$root" $(pkg-config --cflags Qt6Core) \
  "$root/bench/parser_scaling.cpp" "$build_dir/libtw_ReceiverAPI.a" $(pkg-config --libs Qt6Core) \
  -o "$out/parser_scaling"
"$out/parser_scaling"
