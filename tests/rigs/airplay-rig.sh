#!/usr/bin/env bash
# A real AirPlay receiver for tests and benchmarks: runs a command inside a new network
# namespace (loopback only) that holds a private D-Bus system bus, avahi-daemon, and
# shairport-sync playing through its "pipe" back end into a FIFO. Everything it plays is
# appended to a capture file, bit for bit (no volume control, no resampling).
#
# Usage: airplay-rig.sh [--interrupt] [--name NAME] [--] COMMAND [ARGS...]
#   --interrupt   let a second sender take over a playing session
#                 (allow_session_interruption = "yes")
#   --name NAME   the AirPlay service name (default "Tonewick Rig")
#
# COMMAND runs inside the namespace with:
#   TW_RIG_HOST=127.0.0.1  TW_RIG_PORT=5000     the receiver's RTSP service
#   TW_RIG_NAME                                  its AirPlay service name
#   TW_RIG_CAPTURE                               raw s16le stereo 44.1 kHz PCM it played, growing
#   TW_RIG_LOG                                   shairport-sync's log (statistics lines included)
#   TW_RIG_DIR                                   the rig's scratch folder (removed afterwards)
#   DBUS_SYSTEM_BUS_ADDRESS                      the private system bus avahi-daemon is on
# The rig's exit status is COMMAND's. 77: the rig cannot be made here (no namespaces, or a
# package missing), which test runners count as skipped.
set -euo pipefail

interrupt=no
name="Tonewick Rig"
while [ $# -gt 0 ]; do
    case "$1" in
        --interrupt) interrupt=yes; shift ;;
        --name) name=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: airplay-rig.sh [--interrupt] [--name NAME] [--] COMMAND [ARGS...]" >&2; exit 2; }

if [ -z "${TW_RIG_INSIDE:-}" ]; then
    for tool in shairport-sync avahi-daemon dbus-daemon unshare ip ss; do
        command -v "$tool" >/dev/null 2>&1 || { echo "airplay-rig: $tool is not installed" >&2; exit 77; }
    done
    unshare -n -m true 2>/dev/null || { echo "airplay-rig: cannot create a network namespace" >&2; exit 77; }
    # avahi-daemon insists on its pid file under /run/avahi-daemon; inside the rig that folder
    # is a private tmpfs, but the mount point has to exist.
    [ -d /run/avahi-daemon ] || mkdir -p /run/avahi-daemon
    export TW_RIG_INSIDE=1 TW_RIG_INTERRUPT=$interrupt TW_RIG_NAME=$name
    exec unshare -n -m --propagation private "$0" -- "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tw-airplay-rig.XXXXXX")
pids=()
cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    exec 3>&- 2>/dev/null || true
    umount /run/avahi-daemon 2>/dev/null || true
    rm -rf "$dir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

ip link set lo up
mount -t tmpfs -o size=1m tmpfs /run/avahi-daemon

# A private system bus for avahi-daemon.
. "$(dirname "$0")/../scripts/private-system-bus.sh"
bus_started=yes
start_private_system_bus "$dir" || bus_started=no
pids+=("$private_bus_pid")
[ "$bus_started" = yes ] || { echo "airplay-rig: the private system bus did not start" >&2; cat "$dir/bus.log" >&2; exit 1; }

cat >"$dir/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
ratelimit-interval-usec=0
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
CONF
avahi-daemon -f "$dir/avahi.conf" --no-drop-root --no-chroot --no-rlimits -s >"$dir/avahi.log" 2>&1 &
pids+=($!)
for _ in $(seq 250); do avahi-daemon -c 2>/dev/null && break; sleep 0.02; done

# The FIFO stays open for writing here, so its reader never sees an end between sessions.
mkfifo "$dir/audio.fifo"
: >"$dir/capture.raw"
cat "$dir/audio.fifo" >>"$dir/capture.raw" &
pids+=($!)
exec 3>"$dir/audio.fifo"

cat >"$dir/shairport-sync.conf" <<CONF
general = {
  name = "$TW_RIG_NAME";
  output_backend = "pipe";
  mdns_backend = "avahi";
  port = 5000;
  ignore_volume_control = "yes";
};
sessioncontrol = {
  allow_session_interruption = "$TW_RIG_INTERRUPT";
  session_timeout = 20;
};
pipe = {
  name = "$dir/audio.fifo";
};
diagnostics = {
  statistics = "yes";
  log_output_to = "stderr";
  log_verbosity = ${TW_RIG_VERBOSITY:-3};
};
CONF
shairport-sync -c "$dir/shairport-sync.conf" -u >"$dir/shairport-sync.log" 2>&1 &
pids+=($!)
for _ in $(seq 250); do
    [ -n "$(ss -Hltn 'sport = :5000')" ] && break
    sleep 0.02
done
[ -n "$(ss -Hltn 'sport = :5000')" ] || { echo "airplay-rig: shairport-sync did not start" >&2; cat "$dir/shairport-sync.log" >&2; exit 1; }

export TW_RIG_HOST=127.0.0.1 TW_RIG_PORT=5000 TW_RIG_CAPTURE="$dir/capture.raw" \
    TW_RIG_LOG="$dir/shairport-sync.log" TW_RIG_DIR="$dir"
unset TW_RIG_INSIDE TW_RIG_INTERRUPT
set +e
"$@"
status=$?
set -e
exit "$status"
