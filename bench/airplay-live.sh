#!/usr/bin/env bash
# The live path against a real receiver (shairport-sync in the AirPlay rig): a tone played
# with paplay on a sound server of the bench's own, sent for SECONDS by `raop-send --live`
# (capture and sender together, as Tonewick sends the desktop's sound), beside PipeWire's own
# RAOP sink (module-raop-sink) fed by the same sound server. Per run: CPU time per second of
# audio of the sender and of the sound server, and the level the receiver played (the tone's
# is 0.354).
#
#   bench/airplay-live.sh [seconds=20] [build-dir=build]
# Needs root (namespaces), shairport-sync, avahi-daemon, pulseaudio, pulseaudio-utils, sox,
# python3; the PipeWire runs need pipewire, pipewire-bin and wireplumber.
set -euo pipefail
seconds=${1:-20}
build=${2:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
raop_send="$root/$build/bin/raop-send"
[ -x "$raop_send" ] || { echo "airplay-live.sh: build first (make build): no $raop_send" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tw-airplay-live.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run in a fresh rig: $1 = sound server, $2 = sender.
one_run() {
    TW_BENCH_SERVER=$1 TW_BENCH_SENDER=$2 TW_BENCH_SECONDS=$seconds TW_BENCH_RAOP_SEND=$raop_send \
        TW_BENCH_OUT="$work/$1-$2.json" "$root/tests/rigs/airplay-rig.sh" bash "$here/airplay-live-run.sh" \
        >"$work/$1-$2.log" 2>&1 || echo "{\"error\": \"run failed ($?)\"}" >"$work/$1-$2.json"
}

one_run pulseaudio live
if command -v pipewire >/dev/null && command -v wireplumber >/dev/null; then
    one_run pipewire live
    one_run pipewire pipewire-raop
else
    echo "PipeWire runs skipped: needs pipewire, pipewire-bin and wireplumber."
fi

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
print("| sound server | sender | sender CPU ms per s of audio | sound server CPU ms per s | together | receiver's level |")
print("|---|---|---|---|---|---|")
for server, sender in (("pulseaudio", "live"), ("pipewire", "live"), ("pipewire", "pipewire-raop")):
    path = os.path.join(work, f"{server}-{sender}.json")
    if not os.path.exists(path):
        continue
    r = json.load(open(path))
    name = "raop-send --live" if sender == "live" else "PipeWire RAOP sink (in the server)"
    if "error" in r:
        print(f"| {server} | {name} | {r['error']} | | | |")
        continue
    s, v = 1000 * r["sender_cpu_s"] / r["seconds"], 1000 * r["server_cpu_s"] / r["seconds"]
    print(f"| {server} | {name} | {s:.1f} | {v:.1f} | {s + v:.1f} | {r['received_level']} |")
PY
