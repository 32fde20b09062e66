#!/usr/bin/env bash
# Start-up as a user sees it (run by hand, not in CI): from launching the program to its
# window being mapped and to its first pixels (the first X DAMAGE event), on a private Xvfb,
# for Tonewick (on its own session bus, polling the tests' fake receiver on loopback) and for
# a Qt hello-world window, taking turns in the same run; and when Tonewick's first control
# request (and its first status request) reached the receiver, beside its first paint.
#
#   bench/startup.sh [build-dir] [rounds]
# Needs Xvfb and the X DAMAGE headers (apt-get install xvfb libxcb-damage0-dev). An optimised
# build gives the meaningful figures (the default, build-bench, is configured as Release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
rounds=${2:-10}
source "$here/bench-common.sh"
if [[ $build_dir == "$source_dir/build-bench" ]]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" --target tonewick >/dev/null
cc -O2 "$here/xwatch/xwatch.c" -o "$work/xwatch" -lxcb -lxcb-damage
c++ -std=c++20 -O2 -fPIC "$here/hello/hello.cpp" -o "$work/hello" $(pkg-config --cflags --libs Qt6Widgets)

start_private_display
describe_run "$build_dir"

now() { python3 -c 'import time; print(time.time())'; }
ms() { python3 -c "print(f'{1000 * ($2 - $1):.0f}')"; }

# launch <out prefix> <command...>: times map and first paint from the launch; the program is
# stopped afterwards.
launch() {
    local out=$1; shift
    "$work/xwatch" map '*' >"$out.x" &
    local watch=$!
    sleep 0.2
    local start
    start=$(python3 -c 'import time; print(time.time())')
    "$@" >/dev/null 2>"$out.log" &
    local pid=$!
    for _ in $(seq 200); do grep -q '^paint ' "$out.x" 2>/dev/null && break; sleep 0.05; done
    sleep 0.5
    pkill -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$watch" 2>/dev/null || true
    wait "$watch" 2>/dev/null || true
    echo "$start $(sed -n 's/^map //p' "$out.x") $(sed -n 's/^paint //p' "$out.x")"
}

: >"$work/app.times"; : >"$work/hello.times"
for round in $(seq "$rounds"); do
    python3 -u "$source_dir/tests/fakes/fake_receiver.py" --folder "$source_dir/tests/data/realdata/yxc/RX-V685" \
        --port 0 --first-status-file "$work/first-status" --first-request-file "$work/first-request" >"$work/fake.out" &
    fake_pid=$!
    for _ in $(seq 100); do grep -q '^listening ' "$work/fake.out" 2>/dev/null && break; sleep 0.05; done
    printf '[General]\nreceiverHost=%s\n' "$(sed -n 's/^listening //p' "$work/fake.out")" \
        >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"
    rm -f "$work/first-status" "$work/first-request"
    times=$(launch "$work/app" dbus-run-session -- "$build_dir/bin/tonewick")
    sleep 0.3
    echo "$times $(cat "$work/first-request" 2>/dev/null || echo 0) $(cat "$work/first-status" 2>/dev/null || echo 0)" >>"$work/app.times"
    kill "$fake_pid"; wait "$fake_pid" 2>/dev/null || true
    launch "$work/hello" "$work/hello" >>"$work/hello.times"
    sleep 0.3
done
python3 - "$work/app.times" "$work/hello.times" "$rounds" <<'PY'
import statistics, sys
def rows(path):
    return [list(map(float, line.split())) for line in open(path) if len(line.split()) >= 3]
app, hello = rows(sys.argv[1]), rows(sys.argv[2])
med = lambda xs: statistics.median(xs)
app_map = med([1000 * (r[1] - r[0]) for r in app])
app_paint = med([1000 * (r[2] - r[0]) for r in app])
def arrivals(column):
    times = [1000 * (r[column] - r[0]) for r in app if len(r) > column and r[column] > 0]
    before = sum(1 for r in app if len(r) > column and 0 < r[column] < r[2])
    return f"{med(times):.0f} ms (before the first pixels in {before} of {len(app)})" if times else "none"
hello_map = med([1000 * (r[1] - r[0]) for r in hello])
hello_paint = med([1000 * (r[2] - r[0]) for r in hello])
print(f"launch -> window, medians of {sys.argv[3]} launches each, taking turns")
print("| program | window mapped | first pixels | first request at the receiver | first status request |")
print("|---|---|---|---|---|")
print(f"| Tonewick | {app_map:.0f} ms | {app_paint:.0f} ms | {arrivals(3)} | {arrivals(4)} |")
print(f"| Qt hello window (anchor) | {hello_map:.0f} ms | {hello_paint:.0f} ms | | |")
print(f"| ratio | {app_map / hello_map:.2f}x | {app_paint / hello_paint:.2f}x | | |")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
