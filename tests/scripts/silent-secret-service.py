#!/usr/bin/python3
"""A Secret Service that never answers: owns org.freedesktop.secrets on the session bus and
takes every method call without replying, as a keyring stuck behind a password prompt does.
Prints "ready" once the name is owned. Runs until killed."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# The Secret Service's own interfaces, enough for libsecret to call into them.
INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="GetAll">
      <arg type="s" direction="in"/><arg type="a{sv}" direction="out"/>
    </method>
  </interface>
</node>
"""

held = []  # invocations kept unanswered (and alive)
owned = []  # one entry once the name is ours


def on_call(_connection, _sender, _path, _interface, _method, _parameters, invocation):
    held.append(invocation)


def on_bus(connection, _name):
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    for interface in node.interfaces:
        connection.register_object("/org/freedesktop/secrets", interface, on_call, None, None)


def on_name(_connection, _name):
    owned.append(True)
    print("ready", flush=True)


def on_lost(_connection, _name):
    # Losing the name after owning it means the bus went away: the session is over.
    if not owned:
        print("could not own org.freedesktop.secrets", file=sys.stderr, flush=True)
    sys.exit(0 if owned else 1)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, on_lost)
GLib.MainLoop().run()
