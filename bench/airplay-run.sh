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
# Captures the departures of audio packets into $1 (tcpdump's log $2), once tcpdump listens;
# its process id in $dump. Audio packets only: RTP payload type 96 (marker or not), more than
# 1000 bytes; resend answers (type 0x56 after their own header) and sync packets are left out.
capture_departures() {
    tcpdump --immediate-mode -U -i lo -n -w "$1" 'udp and (udp[9] & 0x7f) = 0x60 and udp[4:2] > 1000' 2>"$2" &
    dump=$!
    for _ in $(seq 100); do grep -q listening "$2" && break; sleep 0.05; done
}
audio_seconds=$(python3 -c "import wave; w = wave.open('$work/tone.wav'); print(w.getnframes() / 44100)")
capture_departures "$departures" "$TW_RIG_DIR/tcpdump.log"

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

# The anchor, right after raop-send in the same namespace, under the same load and the same
# capture (whose copy of every packet is part of a sender's system time): the pacer, for as
# long as raop-send ran (lead-in and tail included), into a UDP sink.
if [ "$TW_BENCH_SENDER" = raop-send ]; then
    pacer_departures="$TW_RIG_DIR/pacer.pcap"
    python3 "$TW_BENCH_HERE/udp_sink.py" >"$TW_RIG_DIR/sink-port" &
    sink=$!
    for _ in $(seq 100); do [ -s "$TW_RIG_DIR/sink-port" ] && break; sleep 0.02; done
    capture_departures "$pacer_departures" "$TW_RIG_DIR/tcpdump-pacer.log"
    pacer_seconds=$(python3 -c "print($audio_seconds + 4)")
    /usr/bin/time -f "%e %U %S" -o "$TW_RIG_DIR/pacer-time.txt" \
        "$TW_BENCH_PACER" 127.0.0.1 "$(cat "$TW_RIG_DIR/sink-port")" "$pacer_seconds"
    sleep 0.2
    kill "$dump" "$sink"; wait "$dump" "$sink" 2>/dev/null || true
    # And the floor under both: the same deadlines slept to, nothing sent, no capture.
    "$TW_BENCH_SLEEPER" "$pacer_seconds" >"$TW_RIG_DIR/sleeper.json"
fi
for pid in "${busy[@]}"; do kill "$pid"; done

python3 - "$work/tone.wav" "$TW_RIG_CAPTURE" "$departures" "$TW_RIG_LOG" \
    "$TW_RIG_DIR/time.txt" "$audio_seconds" "$TW_BENCH_OUT" <<'PY'
import json, os, subprocess, sys
tone, capture, departures, log, timefile, audio_seconds, out = sys.argv[1:8]
here = os.environ["TW_BENCH_HERE"]
result = json.loads(subprocess.check_output([sys.executable, here + "/airplay_analysis.py", tone, capture, departures, log]))
elapsed, user, system = (float(x) for x in open(timefile).read().split()[-3:])
result["cpu_s"] = round(user + system, 3)
result["wall_s"] = elapsed
# CPU per second of audio sent, lead-in and tail silence included (they are audio too).
result["cpu_ms_per_audio_s"] = round(1000 * (user + system) / max(elapsed, float(audio_seconds)), 2)
pacer_time = os.path.join(os.path.dirname(timefile), "pacer-time.txt")
if os.path.exists(pacer_time):
    sys.path.insert(0, here)
    from airplay_analysis import departures as read_departures, timing_ms
    p_elapsed, p_user, p_system = (float(x) for x in open(pacer_time).read().split()[-3:])
    pacer = timing_ms(read_departures(os.path.join(os.path.dirname(timefile), "pacer.pcap")))
    pacer["cpu_ms_per_audio_s"] = round(1000 * (p_user + p_system) / p_elapsed, 2)
    result["pacer"] = pacer
    result["sleeper"] = json.load(open(os.path.join(os.path.dirname(timefile), "sleeper.json")))
json.dump(result, open(out, "w"))
PY
