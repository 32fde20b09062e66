#!/usr/bin/env bash
# Push datagram to pixels (run by hand, not in CI): the time from a push datagram leaving to
# the first change of the window's pixels (an X DAMAGE event), for Tonewick's volume knob and
# for the simplest Qt program that shows a datagram (a label taking its text), taking turns in
# the same run, on a private Xvfb. Tonewick polls the tests' fake receiver on loopback; each
# datagram sets the main zone's volume ({"main":{"volume":N}}), which the store applies
# at once. Prints the median and p99 of each and their ratios; a datagram
# whose value a status read of Tonewick's had already shown (a poll between the fake taking the
# value and the datagram) is left out and counted.
#
#   bench/push-pixels.sh [build-dir] [datagrams per round] [rounds]
# Needs Xvfb and the X DAMAGE headers (apt-get install xvfb libxcb-damage0-dev). An optimised
# build gives the meaningful figures (the default, build-bench, is configured as Release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
count=${2:-100}
rounds=${3:-3}
source "$here/bench-common.sh"
if [[ $build_dir == "$source_dir/build-bench" ]]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" --target tonewick >/dev/null
cc -O2 "$here/xwatch/xwatch.c" -o "$work/xwatch" -lxcb -lxcb-damage
c++ -std=c++20 -O2 -fPIC "$here/push-label/push_label.cpp" -o "$work/push_label" $(pkg-config --cflags --libs Qt6Widgets Qt6Network)

# Two windows of 1152x768, one above the other: X draws nothing (and reports no damage) where a
# window is covered.
start_private_display 1600x1600
describe_run "$build_dir"

python3 -u "$source_dir/tests/fakes/fake_receiver.py" --folder "$source_dir/tests/data/realdata/yxc/RX-V685" \
    --port 0 >"$work/fake.out" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening ' "$work/fake.out" 2>/dev/null && break; sleep 0.05; done
fake=$(sed -n 's/^listening //p' "$work/fake.out")
[[ -n "$fake" ]] || { echo "the fake receiver did not start"; exit 1; }
# Nothing plays, so no seek row moves between the datagrams.
curl -s "http://$fake/YamahaExtendedControl/v1/netusb/setPlayback?playback=stop" >/dev/null
printf '[General]\nreceiverHost=%s\n' "$fake" >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"

dbus-run-session -- "$build_dir/bin/tonewick" 2>"$work/tonewick.log" &
session_pid=$!
pids+=($session_pid)
app_pid=
for _ in $(seq 200); do
    app_pid=$(pgrep -P "$session_pid" -x tonewick || true)
    [[ -n "$app_pid" ]] && break
    sleep 0.05
done
[[ -n "$app_pid" ]] || { echo "tonewick did not start"; cat "$work/tonewick.log"; exit 1; }
# The push port, from the requests that register it.
app_port=
for _ in $(seq 200); do
    app_port=$(curl -s "http://$fake/__fake/requests" | python3 -c '
import json, sys
ports = [r["headers"].get("x-appport") for r in json.load(sys.stdin)]
ports = [p for p in ports if p]
print(ports[-1] if ports else "")')
    [[ -n "$app_port" ]] && break
    sleep 0.05
done
[[ -n "$app_port" ]] || { echo "tonewick registered no push port"; exit 1; }
"$work/push_label" >"$work/label.out" 2>/dev/null &
label_pid=$!
pids+=($label_pid)
for _ in $(seq 100); do grep -q '^port ' "$work/label.out" 2>/dev/null && break; sleep 0.05; done
label_port=$(sed -n 's/^port //p' "$work/label.out")
sleep 2 # both windows painted and settled

run() { # run <kind> <pid> <port> <fake or -> <out>
    "$work/xwatch" damage "pid:$2" >"$work/damage" &
    local watch=$!
    sleep 0.3
    python3 "$here/push_pixels.py" "$1" "$3" "$4" "$work/damage" "$count" >>"$5"
    kill "$watch"; wait "$watch" 2>/dev/null || true
}
: >"$work/app.lat"; : >"$work/label.lat"
for round in $(seq "$rounds"); do
    run app "$app_pid" "$app_port" "$fake" "$work/app.lat"
    run label "$label_pid" "$label_port" - "$work/label.lat"
done
python3 - "$work/app.lat" "$work/label.lat" "$count" "$rounds" <<'PY'
import sys
def load(path):
    values, missed, raced = [], 0, 0
    for line in open(path):
        if line.startswith("latency "):
            values.append(float(line.split()[1]))
        elif line.startswith("missed"):
            missed += 1
        elif line.startswith("raced"):
            raced += 1
    values.sort()
    return values, missed, raced
def pick(values, q):
    return values[min(len(values) - 1, int(q * len(values)))]
app, app_missed, app_raced = load(sys.argv[1])
label, label_missed, _ = load(sys.argv[2])
print(f"push datagram -> pixels, {sys.argv[3]} datagrams x {sys.argv[4]} rounds each, taking turns")
print("| window | median | p99 | missed | left out: a status read showed the value first |")
print("|---|---|---|---|---|")
print(f"| Tonewick, volume knob | {pick(app, 0.5):.2f} ms | {pick(app, 0.99):.2f} ms | {app_missed} | {app_raced} |")
print(f"| Qt label (anchor) | {pick(label, 0.5):.2f} ms | {pick(label, 0.99):.2f} ms | {label_missed} | |")
print(f"| ratio | {pick(app, 0.5) / pick(label, 0.5):.2f}x | {pick(app, 0.99) / pick(label, 0.99):.2f}x | | |")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
kill "$app_pid" 2>/dev/null || true
