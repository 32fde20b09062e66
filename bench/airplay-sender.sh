#!/usr/bin/env bash
# The AirPlay sender against a real receiver (shairport-sync in the AirPlay rig): a tone of
# SECONDS through build/bin/raop-send, idle, with two cores kept busy and with more busy loops
# than cores (all at normal priority, like the sender), and, where it can run here, through
# PipeWire's RAOP sink (module-raop-sink) into the same rig. Per run: CPU time per second of
# audio (all threads), departure gaps of the audio packets p50/p99/max and how late they left
# against their own timeline (tcpdump on the namespace's lo), frames the receiver found
# missing, its statistics, and whether the tone came out bit for bit.
# Beside each run of raop-send, under the same load, the anchor: bench/pacer/pacer.cpp, the least
# a paced sender does (one datagram of the same size per packet at its absolute deadline, into a
# UDP sink on loopback), for as long as raop-send's run; its CPU per second of audio and the
# ratio raop-send / pacer.
# Then the live path: a tone played with paplay on a sound server of the run's own, captured
# and sent by `raop-send --live` (as Tonewick sends the desktop's sound), over pulseaudio and
# over PipeWire's pulse server, beside PipeWire's RAOP sink fed by the same sound server. Per
# run: CPU time per second of audio of the sender (capture and sender together) and of the
# sound server, and the level the receiver played (the tone's is 0.354).
#
#   bench/airplay-sender.sh [seconds=30] [build-dir=build]
# Each rig run waits for its turn at the rig (the lock file the tests take).
# Needs root (network namespaces), shairport-sync, avahi-daemon, tcpdump, python3, c++; the live
# path also pulseaudio, pulseaudio-utils and sox; the comparisons need pipewire, pipewire-bin
# and wireplumber (apt-get install --no-install-recommends pipewire pipewire-bin wireplumber
# libspa-0.2-modules: without pipewire-pulse, which would take the desktop's sound server's place).
set -euo pipefail
seconds=${1:-30}
build=${2:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
raop_send="$root/$build/bin/raop-send"
[ -x "$raop_send" ] || { echo "airplay-sender.sh: build first (make build): no $raop_send" >&2; exit 2; }
command -v tcpdump >/dev/null || { echo "airplay-sender.sh: needs tcpdump" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tw-airplay-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work/tone.wav" "$seconds" <<'PY'
import math, random, struct, sys, wave
path, seconds = sys.argv[1], float(sys.argv[2])
r = random.Random(16)
with wave.open(path, "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    data = bytearray()
    for i in range(int(44100 * seconds)):
        ripple = r.randint(-200, 200)
        data += struct.pack("<hh", int(9000 * math.sin(2 * math.pi * 440 * i / 44100)) + ripple + 300,
                            int(9000 * math.sin(2 * math.pi * 660 * i / 44100)) - ripple - 300)
    w.writeframes(bytes(data))
PY

rig_lock=/tmp/tonewick-airplay-rig.lock
c++ -std=c++20 -O2 "$here/pacer/pacer.cpp" -o "$work/pacer"
cat /proc/loadavg >"$work/load-start"

# One run inside a fresh rig: $1 = label, $2 = "idle", "busy" or "crowded", $3 = "raop-send" or "pipewire".
one_run() {
    local label=$1 load=$2 sender=$3
    TW_BENCH_OUT="$work/$label.json" TW_BENCH_LOAD=$load TW_BENCH_SENDER=$sender TW_BENCH_WORK="$work" \
        TW_BENCH_RAOP_SEND="$raop_send" TW_BENCH_HERE="$here" \
        flock "$rig_lock" "$root/tests/rigs/airplay-rig.sh" bash "$here/airplay-run.sh" \
        || echo "{\"error\": \"run failed ($?)\"}" >"$work/$label.json"
}

# The pacer under load $2, as long as a raop-send run (lead-in and tail included).
pacer_run() {
    local label=$1 load=$2 loops=0 busy=() sink port
    case "$load" in busy) loops=2 ;; crowded) loops=$(($(nproc) + 2)) ;; esac
    for _ in $(seq "$loops"); do sh -c 'while :; do :; done' & busy+=($!); done
    python3 -c 'import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
while True: s.recv(2048)' >"$work/sink-port" &
    sink=$!
    for _ in $(seq 100); do [ -s "$work/sink-port" ] && break; sleep 0.02; done
    port=$(cat "$work/sink-port")
    /usr/bin/time -f "%e %U %S" -o "$work/$label.time" "$work/pacer" 127.0.0.1 "$port" "$((seconds + 4))"
    kill "$sink" "${busy[@]}" 2>/dev/null || true
    wait "$sink" "${busy[@]}" 2>/dev/null || true
    rm -f "$work/sink-port"
    python3 - "$work/$label.time" "$((seconds + 4))" "$work/$label.json" <<'PY'
import json, sys
elapsed, user, system = (float(x) for x in open(sys.argv[1]).read().split()[-3:])
json.dump({"cpu_ms_per_audio_s": round(1000 * (user + system) / max(elapsed, float(sys.argv[2])), 2)},
          open(sys.argv[3], "w"))
PY
}

for load in idle busy crowded; do
    one_run "raop-send-$load" "$load" raop-send
    pacer_run "pacer-$load" "$load"
done
pipewire_note=""
have_pipewire=no
if command -v pipewire >/dev/null && command -v pw-play >/dev/null && command -v wireplumber >/dev/null; then
    have_pipewire=yes
    one_run pipewire-idle idle pipewire
    one_run pipewire-busy busy pipewire
else
    pipewire_note="PipeWire comparison skipped: needs pipewire, pipewire-bin and wireplumber."
fi

# One run of the live path in a fresh rig: $1 = sound server, $2 = "live" or "pipewire-raop".
live_run() {
    TW_BENCH_SERVER=$1 TW_BENCH_SENDER=$2 TW_BENCH_SECONDS=$seconds TW_BENCH_RAOP_SEND=$raop_send \
        TW_BENCH_OUT="$work/live-$1-$2.json" flock "$rig_lock" "$root/tests/rigs/airplay-rig.sh" bash "$here/airplay-live-run.sh" \
        >"$work/live-$1-$2.log" 2>&1 || echo "{\"error\": \"run failed ($?)\"}" >"$work/live-$1-$2.json"
}
if command -v paplay >/dev/null && command -v pulseaudio >/dev/null && command -v sox >/dev/null; then
    live_run pulseaudio live
    if [ $have_pipewire = yes ]; then
        live_run pipewire live
        live_run pipewire pipewire-raop
    fi
else
    pipewire_note="$pipewire_note Live path skipped: needs pulseaudio, pulseaudio-utils and sox."
fi

cat /proc/loadavg >"$work/load-end"
python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
load = lambda name: " / ".join(open(os.path.join(work, name)).read().split()[:3])
print(f"load average (1 / 5 / 15 min): {load('load-start')} at the start, {load('load-end')} at the end")
print()
print("| run | CPU ms per s of audio | pacer (anchor), same load | ratio | gap p50 / p99 / max (ms) | late p50 / p99 / max (ms) | packets | receiver: frames missing / stats missing, late | bit-exact (frames wrong, unplayed) |")
print("|---|---|---|---|---|---|---|---|---|")
for label in ("raop-send-idle", "raop-send-busy", "raop-send-crowded", "pipewire-idle", "pipewire-busy"):
    path = os.path.join(work, label + ".json")
    if not os.path.exists(path):
        continue
    r = json.load(open(path))
    if "error" in r:
        print(f"| {label} | {r['error']} | | | | | | | |")
        continue
    anchor, ratio = "-", "-"
    pacer = os.path.join(work, label.replace("raop-send", "pacer") + ".json")
    if label.startswith("raop-send") and os.path.exists(pacer):
        a = json.load(open(pacer))["cpu_ms_per_audio_s"]
        anchor, ratio = a, (f"{r['cpu_ms_per_audio_s'] / a:.2f}" if a and "cpu_ms_per_audio_s" in r else "-")
    stats = f"{r.get('missing_packets', '-')}, {r.get('late_packets', '-')}"
    print(f"| {label} | {r.get('cpu_ms_per_audio_s', '-')} | {anchor} | {ratio} | {r.get('gap_p50_ms', '-')} / {r.get('gap_p99_ms', '-')} / "
          f"{r.get('gap_max_ms', '-')} | {r.get('late_p50_ms', '-')} / {r.get('late_p99_ms', '-')} / "
          f"{r.get('late_max_ms', '-')} | {r.get('packets', '-')} | {r.get('frames_reported_missing', '-')} / {stats} | "
          f"{'yes' if r.get('bit_exact') else 'no'} ({r.get('wrong_frames', '-')}, {r.get('unplayed_frames', '-')}) |")

live = [(s, k) for s, k in (("pulseaudio", "live"), ("pipewire", "live"), ("pipewire", "pipewire-raop"))
        if os.path.exists(os.path.join(work, f"live-{s}-{k}.json"))]
if live:
    print()
    print("| sound server | sender | sender CPU ms per s of audio | sound server CPU ms per s | together | receiver's level |")
    print("|---|---|---|---|---|---|")
for server, sender in live:
    r = json.load(open(os.path.join(work, f"live-{server}-{sender}.json")))
    name = "raop-send --live" if sender == "live" else "PipeWire RAOP sink (in the server)"
    if "error" in r:
        print(f"| {server} | {name} | {r['error']} | | | |")
        continue
    s, v = 1000 * r["sender_cpu_s"] / r["seconds"], 1000 * r["server_cpu_s"] / r["seconds"]
    print(f"| {server} | {name} | {s:.1f} | {v:.1f} | {s + v:.1f} | {r['received_level']} |")
PY
[ -z "$pipewire_note" ] || echo "$pipewire_note"
