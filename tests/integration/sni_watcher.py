#!/usr/bin/python3
"""A StatusNotifierWatcher with one host registered, as a panel provides: owns the watcher's bus
name, accepts items and writes each item's service and object path, Id and Title to a file, one
line per item ("SERVICE PATH ID TITLE").

    sni_watcher.py OUT_FILE
"""
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
INTROSPECTION = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

out_path = sys.argv[1]
items = []


def item_property(bus, service, path, name):
    try:
        reply = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", (ITEM, name)), GLib.VariantType("(v)"),
                              Gio.DBusCallFlags.NONE, 2000, None)
        return str(reply.unpack()[0])
    except GLib.Error as error:
        return "?" + error.message.replace(" ", "_")


def on_call(bus, sender, path, interface, method, args, invocation):
    print(method, "from", sender, args, file=sys.stderr, flush=True)
    if method == "RegisterStatusNotifierItem":
        (name,) = args.unpack()
        # Items name either their object path (then the sender is the service) or a bus name.
        service, item_path = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
        items.append(service + item_path)
        line = " ".join([service, item_path, item_property(bus, service, item_path, "Id"),
                         item_property(bus, service, item_path, "Title")])
        with open(out_path, "a") as out:
            out.write(line + "\n")
        bus.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                        GLib.Variant("(s)", (service + item_path,)))
    invocation.return_value(None)


def on_get(bus, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def on_bus(bus, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus, None,
                 lambda *_: sys.exit("could not own " + WATCHER))
GLib.MainLoop().run()
