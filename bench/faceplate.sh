#!/usr/bin/env bash
# Paint cost of the faceplate window (run by hand, not in CI): the median time to paint the
# whole faceplate and the whole front-panel display at 1152 x 768 and at 2304 x 1536 pixels
# (the same window at pixel ratio 2), also while the volume takes a new value every paint (new
# readouts and glows, as while the knob turns), and the CPU share of one core over a while with
# the front-panel display's track line scrolling, beside a plain Qt ticker in the same place
# and an idle Qt hello-world window measured in the same run. Offscreen platform. It prints
# what it measured: the build folder and its build type, the sizes and pixel ratios, the
# processor and the load average before and after. Only an optimised build gives meaningful
# figures: the default, build-bench, is configured as Release (a Debug build paints much
# more slowly).
#
#   bench/faceplate.sh [build-dir] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
seconds=${2:-30}
if [[ $build_dir == "$source_dir/build-bench" ]]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)
source "$here/bench-common.sh"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

cmake --build "$build_dir" --target faceplate_paint >/dev/null
bench=$build_dir/faceplate_paint
[[ -x $bench ]] || bench=$(find "$build_dir" -name faceplate_paint -type f -perm -u+x | head -n1)

# The baseline: an idle hello-world window, its CPU share over the same time.
hello=$work/hello
c++ -std=c++20 -O2 -fPIC "$here/hello/hello.cpp" -o "$hello" $(pkg-config --cflags --libs Qt6Widgets)
"$hello" >/dev/null 2>&1 &
hello_pid=$!
pids+=($hello_pid)
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
c0=$(cpu_ticks "$hello_pid"); t0=$(date +%s.%N)

describe_run "$build_dir"
echo "window 1152 x 768 points at pixel ratio 1 (1152 x 768 pixels) and 2 (2304 x 1536 pixels)"
echo
echo "| what | 1152 x 768 | 2304 x 1536 |"
echo "|---|---|---|"
small=$(dbus-run-session -- "$bench" paint 1152 768 1 2>/dev/null)
large=$(dbus-run-session -- "$bench" paint 1152 768 2 2>/dev/null)
for what in faceplate faceplate-turning front-panel front-panel-turning; do
    echo "| median paint, $what (ms) | $(awk -v w=$what '$1 == w {print $2}' <<<"$small") | $(awk -v w=$what '$1 == w {print $2}' <<<"$large") |"
done
scroll=$(dbus-run-session -- "$bench" scroll "$seconds" 2>/dev/null | awk '$1 == "scroll" {print $2}')
ticker=$(dbus-run-session -- "$bench" ticker "$seconds" 2>/dev/null | awk '$1 == "ticker" {print $2}')
c1=$(cpu_ticks "$hello_pid"); t1=$(date +%s.%N)
idle=$(python3 -c "print(f'{100.0 * ($c1 - $c0) / $ticks / ($t1 - $t0):.2f}')")
echo
echo "| over ${seconds} s | CPU, % of one core |"
echo "|---|---|"
echo "| front-panel display, track line scrolling | $scroll |"
echo "| plain Qt ticker, same line, speed and frame rate (anchor) | $ticker |"
echo "| ratio | $(python3 -c "print(f'{$scroll / max($ticker, 0.01):.2f}x')") |"
echo "| idle Qt hello-world window | $idle |"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
