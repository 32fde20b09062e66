#!/usr/bin/env bash
# The AirPlay sender against a real receiver (shairport-sync in the AirPlay rig): a tone of
# SECONDS through build/bin/raop-send, idle, with two cores kept busy and with more busy loops
# than cores (all at normal priority, like the sender), and, where it can run here, through
# PipeWire's RAOP sink (module-raop-sink) into the same rig. Per run: CPU time per second of
# audio (all threads), departure gaps of the audio packets p50/p99/max and how late they left
# against their own timeline (tcpdump on the namespace's lo), frames the receiver found
# missing, its statistics, and whether the tone came out bit for bit.
# Each raop-send run is followed, in the same rig under the same load and the same capture, by
# its anchor: bench/pacer/pacer.cpp, the least a paced sender does (one datagram of the same size
# per packet at its absolute deadline, into a UDP sink), for as long as raop-send's run. Its CPU
# per second of audio and departure gaps show what this machine allows. CPU time of identical
# runs varies a lot on a shared virtual machine, so each load runs ROUNDS times and the summary
# gives the ratio of the medians beside each round's own. Last in each such rig run,
# bench/pacer/sleeper.cpp sleeps to the same deadlines for as long, sending nothing: its wake-up
# gaps are the floor no sender's gaps can go below on this machine at that moment.
# Then the live path: a tone played with paplay on a sound server of the run's own, captured
# and sent by `raop-send --live` (as Tonewick sends the desktop's sound), over pulseaudio and
# over PipeWire's pulse server, beside PipeWire's RAOP sink fed by the same sound server. Per
# run: CPU time per second of audio of the sender (capture and sender together) and of the
# sound server, and the level the receiver played (the tone's is 0.354). After raop-send --live,
# on the same sound server, its anchor: bench/pacer-live/pacer_live.cpp records the speakers'
# monitor through libpulse-simple in 20 ms fragments, as Tonewick's capture does, and sends it
# paced like the pacer (needs libpulse-dev).
#
#   bench/airplay-sender.sh [seconds=30] [build-dir=build] [rounds=3]
# Each rig run waits for its turn at the rig (the lock file the tests take).
# Needs root (network namespaces), shairport-sync, avahi-daemon, tcpdump, python3, c++; the live
# path also pulseaudio, pulseaudio-utils and sox; the comparisons need pipewire, pipewire-bin
# and wireplumber (apt-get install --no-install-recommends pipewire pipewire-bin wireplumber
# libspa-0.2-modules: without pipewire-pulse, which would take the desktop's sound server's place).
set -euo pipefail
seconds=${1:-30}
build=${2:-build}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
raop_send="$root/$build/bin/raop-send"
# raop-send is a test tool: the build folder needs the tests on. Built here, so that the run
# never measures a binary older than the sources (other benches configure without the tests,
# which leaves an old raop-send behind).
if [ -f "$root/$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/$build" -DTONEWICK_TESTS=ON >/dev/null
else
    cmake -S "$root" -B "$root/$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=ON >/dev/null
fi
cmake --build "$root/$build" --target raop-send >/dev/null \
    || { echo "airplay-sender.sh: could not build raop-send in $root/$build" >&2; exit 2; }
echo "raop-send: $(grep -m1 CMAKE_BUILD_TYPE: "$root/$build/CMakeCache.txt" | cut -d= -f2) build of $(git -C "$root" rev-parse --short HEAD)"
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
c++ -std=c++20 -O2 "$here/pacer/sleeper.cpp" -o "$work/sleeper"
c++ -std=c++20 -O2 "$here/pacer-live/pacer_live.cpp" -o "$work/pacer-live" $(pkg-config --cflags --libs libpulse-simple) 2>/dev/null || true
cat /proc/loadavg >"$work/load-start"

# One run inside a fresh rig: $1 = label, $2 = "idle", "busy" or "crowded", $3 = "raop-send" or "pipewire".
one_run() {
    local label=$1 load=$2 sender=$3
    TW_BENCH_OUT="$work/$label.json" TW_BENCH_LOAD=$load TW_BENCH_SENDER=$sender TW_BENCH_WORK="$work" \
        TW_BENCH_RAOP_SEND="$raop_send" TW_BENCH_PACER="$work/pacer" TW_BENCH_SLEEPER="$work/sleeper" TW_BENCH_HERE="$here" \
        flock "$rig_lock" "$root/tests/rigs/airplay-rig.sh" bash "$here/airplay-run.sh" \
        || echo "{\"error\": \"run failed ($?)\"}" >"$work/$label.json"
}

for load in idle busy crowded; do
    for round in $(seq "$rounds"); do one_run "raop-send-$load-$round" "$load" raop-send; done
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
        TW_BENCH_PACER_LIVE=$([ -x "$work/pacer-live" ] && echo "$work/pacer-live") \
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
print("| run | CPU ms per s of audio | gap p50 / p99 / max (ms) | late p50 / p99 / max (ms) | packets | receiver: frames missing / stats missing, late | bit-exact (frames wrong, unplayed) |")
print("|---|---|---|---|---|---|---|")
labels = sorted((f[:-5] for f in os.listdir(work) if f.startswith(("raop-send-", "pipewire-")) and f.endswith(".json")),
                key=lambda l: (l.startswith("pipewire"), ["idle", "busy", "crowded"].index(l.split("-")[-2 if l[-1].isdigit() else -1]), l))
ratios = {}
for label in labels:
    r = json.load(open(os.path.join(work, label + ".json")))
    if "error" in r:
        print(f"| {label} | {r['error']} | | | | | |")
        continue
    stats = f"{r.get('missing_packets', '-')}, {r.get('late_packets', '-')}"
    rows = [(label, r)] + [(label.replace("raop-send", anchor), r[anchor]) for anchor in ("pacer", "sleeper") if anchor in r]
    for name, x in rows:
        receiver = (f"{x.get('frames_reported_missing', '-')} / {stats} | {'yes' if x.get('bit_exact') else 'no'} "
                    f"({x.get('wrong_frames', '-')}, {x.get('unplayed_frames', '-')})") if x is r else "- | -"
        print(f"| {name} | {x.get('cpu_ms_per_audio_s', '-')} | {x.get('gap_p50_ms', '-')} / {x.get('gap_p99_ms', '-')} / "
              f"{x.get('gap_max_ms', '-')} | {x.get('late_p50_ms', '-')} / {x.get('late_p99_ms', '-')} / "
              f"{x.get('late_max_ms', '-')} | {x.get('packets', '-')} | {receiver} |")
    if "pacer" in r and r["pacer"].get("cpu_ms_per_audio_s"):
        ratios.setdefault(label.rsplit("-", 1)[0], []).append(
            (r["cpu_ms_per_audio_s"], r["pacer"]["cpu_ms_per_audio_s"], r, r["pacer"], r.get("sleeper", {})))
if ratios:
    print()
    print("raop-send beside the pacer run right after it in the same rig (medians over the rounds; gaps: median p99, worst max):")
    print()
    print("| load | rounds | raop-send CPU ms/s | pacer CPU ms/s | ratio of medians | ratio per round | raop-send gap p99 / max (ms) | pacer gap p99 / max (ms) | sleeping alone: gap p99 / max (ms) |")
    print("|---|---|---|---|---|---|---|---|---|")
    median = lambda v: sorted(v)[len(v) // 2] if len(v) % 2 else sum(sorted(v)[len(v) // 2 - 1:len(v) // 2 + 1]) / 2
    for load, runs in ratios.items():
        sender, anchor = median([run[0] for run in runs]), median([run[1] for run in runs])
        gaps = lambda which: (f"{median([x[which].get('gap_p99_ms', 0) for x in runs]):.2f} / "
                              f"{max(x[which].get('gap_max_ms', 0) for x in runs):.2f}")
        print(f"| {load.replace('raop-send-', '')} | {len(runs)} | {sender:.1f} | {anchor:.1f} | {sender / anchor:.2f} | "
              f"{' / '.join(f'{run[0] / run[1]:.2f}' for run in runs)} | {gaps(2)} | {gaps(3)} | {gaps(4)} |")

live = [(s, k) for s, k in (("pulseaudio", "live"), ("pipewire", "live"), ("pipewire", "pipewire-raop"))
        if os.path.exists(os.path.join(work, f"live-{s}-{k}.json"))]
if live:
    print()
    print("| sound server | sender | sender CPU ms per s of audio | sound server CPU ms per s | together | receiver's level | anchor (bench/pacer-live) CPU ms/s, sound server ms/s | sender / anchor |")
    print("|---|---|---|---|---|---|---|---|")
for server, sender in live:
    r = json.load(open(os.path.join(work, f"live-{server}-{sender}.json")))
    name = "raop-send --live" if sender == "live" else "PipeWire RAOP sink (in the server)"
    if "error" in r:
        print(f"| {server} | {name} | {r['error']} | | | |")
        continue
    s, v = 1000 * r["sender_cpu_s"] / r["seconds"], 1000 * r["server_cpu_s"] / r["seconds"]
    anchor, ratio = "-", "-"
    if r.get("anchor_cpu_s"):
        a = 1000 * r["anchor_cpu_s"] / r["seconds"]
        anchor, ratio = f"{a:.1f}, {1000 * r['anchor_server_cpu_s'] / r['seconds']:.1f}", f"{s / a:.2f}"
    print(f"| {server} | {name} | {s:.1f} | {v:.1f} | {s + v:.1f} | {r['received_level']} | {anchor} | {ratio} |")
PY
[ -z "$pipewire_note" ] || echo "$pipewire_note"
