#!/usr/bin/env bash
# The comparison run of bench/airplay-sender.sh: WAV through PipeWire's RAOP sink
# (module-raop-sink, PCM, no encryption) into the rig's receiver, inside the rig.
#   airplay-pipewire.sh TONE.wav TIMEFILE
# Writes "wall user system" seconds to TIMEFILE: the PipeWire daemon (the sink runs in it) and
# pw-play together, from the start of playing to the end of the tail.
set -euo pipefail
wav=$1
timefile=$2
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$@" # WirePlumber wants a session bus
fi
export XDG_RUNTIME_DIR=$TW_RIG_DIR
conf="$TW_RIG_DIR/pipewire.conf"
# shellcheck source=pipewire-conf.sh
. "$(dirname "$0")/pipewire-conf.sh"
write_pipewire_conf "$conf" "$(raop_sink_module)" ""
pipewire -c "$conf" >"$TW_RIG_DIR/pipewire.log" 2>&1 &
daemon=$!
sleep 0.5
wireplumber >"$TW_RIG_DIR/wireplumber.log" 2>&1 &
manager=$!
sink=""
for _ in $(seq 100); do
    sink=$(pw-cli ls Node 2>/dev/null | awk '/^[ \t]*id [0-9]+,/ {id=$2} /node.name = "raop_sink"/ {print id+0; exit}')
    [ -n "$sink" ] && break
    sleep 0.05
done
[ -n "$sink" ] || { echo "airplay-pipewire: no raop_sink node" >&2; exit 1; }
sleep 0.5
wpctl set-volume "$sink" 1.0 >"$TW_RIG_DIR/wpctl.log" 2>&1 || true

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks=$(getconf CLK_TCK)
start_cpu=$(cpu "$daemon")
start=$(date +%s.%N)
/usr/bin/time -f "%U %S" -o "$TW_RIG_DIR/pw-play.time" pw-play --target raop_sink "$wav"
sleep 3 # the tail: the receiver is about two seconds behind
end_cpu=$(cpu "$daemon")
end=$(date +%s.%N)
kill "$manager" "$daemon" 2>/dev/null || true
wait "$daemon" "$manager" 2>/dev/null || true
read -r play_user play_system <"$TW_RIG_DIR/pw-play.time"
python3 -c "print(round($end - $start, 3), round(($end_cpu - $start_cpu) / $ticks + $play_user, 3), round($play_system, 3))" >"$timefile"
