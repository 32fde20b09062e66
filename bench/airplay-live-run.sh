#!/usr/bin/env bash
# One run of the live path of bench/airplay-sender.sh, inside the AirPlay rig: a sound server of its own
# (PipeWire with its PulseAudio protocol, or pulseaudio) plays a tone with paplay, and either
# `raop-send --live` captures the desktop and sends it, or PipeWire's own RAOP sink sends it.
# Writes a JSON line: CPU seconds of the sender and of the sound server, the seconds of audio,
# the level of the tone the receiver played, and, after raop-send --live, the CPU seconds of
# its anchor (bench/pacer-live) and of the sound server meanwhile.
#   TW_BENCH_SERVER=pipewire|pulseaudio TW_BENCH_SENDER=live|pipewire-raop \
#   TW_BENCH_SECONDS=S TW_BENCH_RAOP_SEND=... TW_BENCH_OUT=... airplay-live-run.sh
set -euo pipefail
if [ "$TW_BENCH_SERVER" = pipewire ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$@" # WirePlumber wants a session bus
fi
dir=$TW_RIG_DIR/sound
mkdir -p "$dir"
export XDG_RUNTIME_DIR=$dir HOME=$dir PULSE_SERVER=unix:$dir/pulse-native PULSE_COOKIE=$dir/cookie
seconds=$TW_BENCH_SECONDS

# shellcheck source=pipewire-conf.sh
. "$(dirname "$0")/pipewire-conf.sh"
raop_sink=""
[ "$TW_BENCH_SENDER" = pipewire-raop ] && raop_sink=$(raop_sink_module)

case "$TW_BENCH_SERVER" in
pipewire)
    write_pipewire_conf "$dir/pipewire.conf" \
        "{ name = libpipewire-module-protocol-pulse args = { server.address = [ \"unix:$dir/pulse-native\" ] } }
    $raop_sink" \
        "{ factory = adapter
        args = { factory.name = support.null-audio-sink node.name = \"speakers\" node.description = \"speakers\"
                 media.class = \"Audio/Sink\" audio.position = [ FL FR ] audio.rate = 44100
                 node.driver = true object.linger = true } }"
    pipewire -c "$dir/pipewire.conf" >"$dir/pipewire.log" 2>&1 &
    server=$!
    sleep 0.5
    wireplumber >"$dir/wireplumber.log" 2>&1 &
    manager=$!
    ;;
pulseaudio)
    cat >"$dir/server.pa" <<CONF
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse-native
load-module module-null-sink sink_name=speakers rate=44100
set-default-sink speakers
CONF
    env -u DBUS_SESSION_BUS_ADDRESS pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --realtime=no --high-priority=no --log-level=error >"$dir/pulseaudio.log" 2>&1 &
    server=$!
    manager=""
    ;;
esac
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
if [ "$TW_BENCH_SENDER" = pipewire-raop ]; then
    for _ in $(seq 100); do pactl list short sinks | grep -q raop_sink && break; sleep 0.05; done
    pactl set-default-sink raop_sink
fi

sox -n -r 44100 -c 2 -b 16 "$dir/tone.wav" synth $((2 * seconds + 20)) sine 440 vol 0.5
paplay --latency-msec=20 "$dir/tone.wav" &
player=$!
sleep 0.5

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks=$(getconf CLK_TCK)
before=$(stat -c %s "$TW_RIG_CAPTURE")
server_start=$(cpu "$server")
case "$TW_BENCH_SENDER" in
live)
    /usr/bin/time -f "%U %S" -o "$dir/sender.time" "$TW_BENCH_RAOP_SEND" --live "$TW_RIG_HOST" \
        --name "$TW_RIG_NAME" --seconds "$seconds" >"$dir/report.json" 2>"$dir/sender.log"
    read -r user system <"$dir/sender.time"
    sender_cpu=$(python3 -c "print($user + $system)")
    ;;
pipewire-raop)
    sleep "$seconds" # the sink runs inside the sound server
    sender_cpu=0
    ;;
esac
server_cpu=$(python3 -c "print(($(cpu "$server") - $server_start) / $ticks)")
sleep 2.5 # the receiver plays about two seconds behind

# The anchor, after raop-send --live on the same sound server: bench/pacer-live records the
# speakers' monitor (where the tone plays again once raop-send has put it back) and sends it
# paced into a UDP sink, for as many seconds.
anchor_cpu=null
anchor_server_cpu=null
if [ "$TW_BENCH_SENDER" = live ] && [ -n "${TW_BENCH_PACER_LIVE:-}" ]; then
    python3 "$(dirname "$0")/udp_sink.py" >"$dir/sink-port" &
    sink=$!
    for _ in $(seq 100); do [ -s "$dir/sink-port" ] && break; sleep 0.02; done
    server_start=$(cpu "$server")
    /usr/bin/time -f "%U %S" -o "$dir/anchor.time" "$TW_BENCH_PACER_LIVE" speakers.monitor 127.0.0.1 \
        "$(cat "$dir/sink-port")" "$seconds" 2>"$dir/anchor.log"
    read -r user system <"$dir/anchor.time"
    anchor_cpu=$(python3 -c "print($user + $system)")
    anchor_server_cpu=$(python3 -c "print(($(cpu "$server") - $server_start) / $ticks)")
    kill "$sink"; wait "$sink" 2>/dev/null || true
fi
kill "$player" $manager "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true

python3 - "$TW_RIG_CAPTURE" "$before" "$seconds" "$sender_cpu" "$server_cpu" "$TW_BENCH_OUT" \
    "$anchor_cpu" "$anchor_server_cpu" <<'PY'
import json, math, struct, sys
capture, before, seconds, sender_cpu, server_cpu, out, anchor_cpu, anchor_server_cpu = sys.argv[1:9]
with open(capture, "rb") as f:
    f.seek(int(before))
    data = f.read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
left = samples[0::2]
tail = left[-3 * 44100 - 2 * 44100 : -2 * 44100] if len(left) > 6 * 44100 else left
level = math.sqrt(sum(s * s for s in tail) / max(1, len(tail))) / 32768
json.dump({"seconds": float(seconds), "sender_cpu_s": float(sender_cpu), "server_cpu_s": float(server_cpu),
           "received_level": round(level, 3), "received_s": round(len(left) / 44100, 1),
           "anchor_cpu_s": json.loads(anchor_cpu), "anchor_server_cpu_s": json.loads(anchor_server_cpu)}, open(out, "w"))
PY
