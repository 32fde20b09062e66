#!/usr/bin/env bash
# Builds (CMake target parser_scaling) and runs bench/parser_scaling.cpp against the API
# library of a build folder, to show that the request parser's work grows linearly with the
# size of a request, even when a client sends one byte per read. Usage: bench/parser-scaling.sh [build-dir]
# (An optimised build gives the meaningful figures: cmake -DCMAKE_BUILD_TYPE=Release.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
# Built by CMake beside the libraries, so its link line follows theirs.
cmake --build "$build_dir" --target parser_scaling >/dev/null
"$build_dir/bin/parser_scaling"
