#!/usr/bin/env bash
# Idle cost of Tonewick beside an idle Qt hello-world window: CPU share of one core and
# resident memory while Tonewick polls a receiver stand-in on loopback, and the time from
# process start to the first getStatus reaching that receiver.
#
#   bench/app-idle.sh [build-dir] [seconds]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    # The program itself first: killing dbus-run-session ends neither its child nor its bus
    # daemon, while the program's end lets dbus-run-session stop the daemon and leave.
    if [[ -n "${app_pid:-}" ]]; then
        kill "$app_pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$session_pid" 2>/dev/null || break; sleep 0.05; done
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
unset XCTestConfigurationFilePath XCTestBundlePath
mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME"

# The fake receiver of the tests, on a port of its choosing; it notes when the first
# main/getStatus arrives.
python3 -u "$source_dir/tests/fakes/fake_receiver.py" --folder "$source_dir/tests/data/realdata/yxc/RX-V685" \
    --port 0 --first-status-file "$work/first-status" >"$work/fake.out" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening ' "$work/fake.out" 2>/dev/null && break; sleep 0.05; done
address=$(sed -n 's/^listening //p' "$work/fake.out")
[[ -n "$address" ]] || { echo "the fake receiver did not start"; exit 1; }
printf '[General]\nreceiverHost=%s\n' "$address" >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# CPU share of one core over the window, after a settling time.
measure() {
    local pid=$1
    sleep 3
    local t0 c0 t1 c1
    t0=$(date +%s.%N); c0=$(cpu_ticks "$pid")
    sleep "$seconds"
    t1=$(date +%s.%N); c1=$(cpu_ticks "$pid")
    python3 -c "print(f'{100.0 * ($c1 - $c0) / $ticks / ($t1 - $t0):.2f}')"
}

# Tonewick, on its own session bus so that no other instance takes the launch.
start=$(date +%s.%N)
dbus-run-session -- "$build_dir/bin/tonewick" 2>"$work/tonewick.log" &
session_pid=$!
pids+=($session_pid)
for _ in $(seq 100); do
    app_pid=$(pgrep -P "$session_pid" -x tonewick || true)
    [[ -n "$app_pid" ]] && break
    sleep 0.05
done
[[ -n "${app_pid:-}" ]] || { echo "tonewick did not start"; cat "$work/tonewick.log"; exit 1; }
for _ in $(seq 100); do [[ -f "$work/first-status" ]] && break; sleep 0.05; done
[[ -f "$work/first-status" ]] || { echo "no getStatus reached the receiver"; cat "$work/tonewick.log"; exit 1; }
first_ms=$(python3 -c "print(f'{1000 * ($(cat "$work/first-status") - $start):.0f}')")
app_cpu=$(measure "$app_pid")
app_rss=$(rss_mb "$app_pid")

# The baseline window.
hello=$work/hello
c++ -std=c++20 -O2 -fPIC "$here/hello/hello.cpp" -o "$hello" $(pkg-config --cflags --libs Qt6Widgets)
start=$(date +%s.%N)
"$hello" >"$work/hello.out" 2>"$work/hello.log" &
hello_pid=$!
pids+=($hello_pid)
for _ in $(seq 100); do [[ -s "$work/hello.out" ]] && break; sleep 0.05; done
hello_ms=$(python3 -c "print(f'{1000 * ($(head -1 "$work/hello.out") - $start):.0f}')")
hello_cpu=$(measure "$hello_pid")
hello_rss=$(rss_mb "$hello_pid")

printf '%-28s %12s %12s\n' "" "Tonewick" "Qt hello"
printf '%-28s %11s%% %11s%%\n' "idle CPU (one core, ${seconds}s)" "$app_cpu" "$hello_cpu"
printf '%-28s %9s MB %9s MB\n' "resident memory" "$app_rss" "$hello_rss"
printf '%-28s %9s ms %9s ms\n' "start to first getStatus" "$first_ms" "-"
printf '%-28s %9s ms %9s ms\n' "start to event loop" "-" "$hello_ms"
