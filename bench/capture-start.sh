#!/usr/bin/env bash
# How soon sending the desktop's sound starts (run by hand, not in CI): the time from a
# capture's start to the first frame with signal that the sender reads, against a headless
# pulseaudio of the script's own (a null sink "speakers") while paplay plays a tone with its
# default buffer (two seconds, what most players ask for). The anchor, measured in the same
# run, is the same capture of a paplay with a 20 ms buffer, which the server renders in small
# blocks from the start.
#
#   bench/capture-start.sh [build-dir] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-10}
source "$here/bench-common.sh"

cmake --build "$build_dir" --target capture_start >/dev/null
bench=$build_dir/bin/capture_start
[[ -x $bench ]] || bench=$(find "$build_dir" -name capture_start -type f -perm -u+x | head -n1)

cat > "$work/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/native
load-module module-stream-restore
load-module module-null-sink sink_name=speakers rate=44100
set-default-sink speakers
PA
env -u DBUS_SESSION_BUS_ADDRESS HOME="$work" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work" \
    pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --realtime=no --high-priority=no --log-level=error --log-target=stderr 2>"$work/pulse.log" &
pids+=($!)
export PULSE_SERVER=unix:$work/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null || { cat "$work/pulse.log"; exit 1; }

# A 440 Hz tone at half of full scale, long enough for every round.
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    second = b"".join(struct.pack("<hh", s, s) for s in
                      (int(16383 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100)))
    w.writeframes(second * 600)
PY

# Median and largest of the rounds' times, in ms.
summary() {
    python3 -c '
import statistics, sys
times = [float(line) for line in sys.stdin if line.strip()]
missed = sum(1 for t in times if t < 0)
good = sorted(t * 1000 for t in times if t >= 0)
print("median %.0f ms, max %.0f ms over %d rounds%s" % (statistics.median(good), good[-1], len(times),
      ", %d without signal within 5 s" % missed if missed else ""))'
}

measure() {
    local label=$1
    shift
    paplay "$@" "$work/tone.wav" &
    local player=$!
    pids+=($player)
    sleep 1
    printf '%-40s ' "$label"
    "$bench" "$rounds" | summary
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
}

echo "capture start to first frame with signal ($(basename "$build_dir"), load $(cut -d' ' -f1-3 /proc/loadavg))"
measure "paplay, default buffer:" 
measure "anchor: paplay --latency-msec=20:" --latency-msec=20
