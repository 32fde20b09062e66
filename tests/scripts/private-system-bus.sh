# Sourced (POSIX sh) by the scripts that run a daemon needing the system bus, such as
# avahi-daemon, inside namespaces of their own: a private D-Bus system bus on which anyone may
# own and call anything. Nothing of the host's own bus is touched.
#
# start_private_system_bus DIR
#   writes DIR/bus.conf, starts dbus-daemon in the background (its log in DIR/bus.log, its pid
#   in $private_bus_pid), exports DBUS_SYSTEM_BUS_ADDRESS and waits up to 5 s for the bus's
#   socket DIR/system_bus_socket. Returns 1 when the socket did not appear.
start_private_system_bus() {
    cat >"$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$1/bus.conf" --nofork --nopidfile >"$1/bus.log" 2>&1 &
    private_bus_pid=$!
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$1/system_bus_socket"
    _bus_tries=0
    until [ -S "$1/system_bus_socket" ]; do
        _bus_tries=$((_bus_tries + 1))
        [ "$_bus_tries" -le 250 ] || return 1
        sleep 0.02
    done
}
