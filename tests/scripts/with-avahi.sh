#!/bin/sh
# Runs a command beside an avahi-daemon of its own: in new network and mount namespaces, with
# the loopback interface plus a veth pair whose end tw0 holds 10.213.0.1/24 (the only
# interface avahi uses), a private D-Bus system bus (DBUS_SYSTEM_BUS_ADDRESS is exported to
# the command), and a private /run and /etc/hosts in which "receiver.test" names 10.213.0.1.
# Nothing leaves this host, and nothing of the host's own /run, bus or avahi is touched.
# Usage: with-avahi.sh <command> [args...]
# Exit 77: no namespaces here (not root); 78: the private avahi-daemon did not come up.
set -eu
unshare -m -n true 2>/dev/null || { echo "with-avahi.sh: cannot create namespaces" >&2; exit 77; }
work=$(mktemp -d /tmp/tw-avahi.XXXXXX)
trap 'rm -rf "$work"' EXIT
set +e
unshare -m -n sh -c '
set -e
work=$1; helpers=$2; shift 2
mount --make-rprivate /
mount -t tmpfs tmpfs /run
printf "127.0.0.1 localhost\n10.213.0.1 receiver.test\n" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts
ip link set lo up
ip link add tw0 type veth peer name tw1
ip addr add 10.213.0.1/24 dev tw0
ip link set tw1 up
ip link set tw0 up

cat > "$work/avahi.conf" <<EOF
[server]
host-name=tonewick-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=tw0
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
. "$helpers/private-system-bus.sh"
start_private_system_bus "$work" || { kill $private_bus_pid; exit 78; }
bus=$private_bus_pid
avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
  >"$work/avahi.log" 2>&1 &
avahi=$!
i=0
until dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
      org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q "int32 2"; do
  i=$((i + 1)); [ $i -gt 200 ] && { cat "$work/avahi.log" >&2; kill $avahi $bus; exit 78; }; sleep 0.05
done
set +e
"$@"
status=$?
kill $avahi $bus 2>/dev/null
wait $avahi $bus 2>/dev/null
exit $status
' sh "$work" "$(dirname "$0")" "$@"
status=$?
exit $status
