#!/usr/bin/env bash
# One run of bench/airplay-sender.sh, inside the AirPlay rig (see that script).
set -euo pipefail
work=$TW_BENCH_WORK
departures="$TW_RIG_DIR/departures.pcap"
busy=()
case "$TW_BENCH_LOAD" in
busy) loops=2 ;;
crowded) loops=$(($(nproc) + 2)) ;; # more runnable threads than cores: every wake-up competes
*) loops=0 ;;
esac
for _ in $(seq "$loops"); do sh -c 'while :; do :; done' & busy+=($!); done
# Audio packets only: RTP payload type 96 (marker or not), more than 1000 bytes; resend
# answers (type 0x56 after their own header) and sync packets are left out.
tcpdump --immediate-mode -U -i lo -n -w "$departures" 'udp and (udp[9] & 0x7f) = 0x60 and udp[4:2] > 1000' 2>"$TW_RIG_DIR/tcpdump.log" &
dump=$!
for _ in $(seq 100); do grep -q listening "$TW_RIG_DIR/tcpdump.log" && break; sleep 0.05; done

case "$TW_BENCH_SENDER" in
raop-send)
    /usr/bin/time -f "%e %U %S" -o "$TW_RIG_DIR/time.txt" \
        "$TW_BENCH_RAOP_SEND" --lead-in 1 --tail 3 "$TW_RIG_HOST" "$TW_RIG_PORT" "$work/tone.wav" \
        >"$TW_RIG_DIR/stats.json" 2>"$TW_RIG_DIR/sender.log"
    ;;
pipewire)
    bash "$TW_BENCH_HERE/airplay-pipewire.sh" "$work/tone.wav" "$TW_RIG_DIR/time.txt"
    ;;
esac
sleep 2 # the receiver plays about two seconds behind
kill "$dump"; wait "$dump" 2>/dev/null || true
for pid in "${busy[@]}"; do kill "$pid"; done

audio_seconds=$(python3 -c "import wave; w = wave.open('$work/tone.wav'); print(w.getnframes() / 44100)")
python3 - "$work/tone.wav" "$TW_RIG_CAPTURE" "$departures" "$TW_RIG_LOG" \
    "$TW_RIG_DIR/time.txt" "$audio_seconds" "$TW_BENCH_OUT" <<'PY'
import json, subprocess, sys
tone, capture, departures, log, timefile, audio_seconds, out = sys.argv[1:8]
here = __import__("os").environ["TW_BENCH_HERE"]
result = json.loads(subprocess.check_output([sys.executable, here + "/airplay_analysis.py", tone, capture, departures, log]))
elapsed, user, system = (float(x) for x in open(timefile).read().split()[-3:])
result["cpu_s"] = round(user + system, 3)
result["wall_s"] = elapsed
# CPU per second of audio sent, lead-in and tail silence included (they are audio too).
result["cpu_ms_per_audio_s"] = round(1000 * (user + system) / max(elapsed, float(audio_seconds)), 2)
json.dump(result, open(out, "w"))
PY
