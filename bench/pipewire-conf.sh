# Sourced by the AirPlay benchmarks' PipeWire runs: a PipeWire daemon of the run's own at
# 44.1 kHz, driven by a dummy driver, with no session-manager D-Bus of its own.
#   write_pipewire_conf FILE "<more context.modules entries>" "<more context.objects entries>"
#   raop_sink_module   the module-raop-sink entry for the rig's receiver (PCM, no encryption),
#                      its node named "raop_sink"
write_pipewire_conf() {
    cat >"$1" <<CONF
context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-access }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-spa-node-factory }
    $2
]
context.objects = [
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 }
    }
    $3
]
CONF
}

raop_sink_module() {
    cat <<MODULE
{ name = libpipewire-module-raop-sink
        args = {
            raop.ip = "$TW_RIG_HOST"
            raop.port = $TW_RIG_PORT
            raop.name = "rig"
            raop.hostname = "$TW_RIG_HOST"
            raop.transport = "udp"
            raop.encryption.type = "none"
            raop.audio.codec = "PCM"
            audio.format = "S16"
            audio.rate = 44100
            audio.channels = 2
            audio.position = [ FL FR ]
            stream.props = { node.name = "raop_sink" }
        }
    }
MODULE
}
