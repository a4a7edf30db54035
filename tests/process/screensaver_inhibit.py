"""A video player's hold on the screen, as players ask for it on a desktop
without a session service of its own: org.freedesktop.ScreenSaver's Inhibit,
held while this runs. SIGTERM lets go with UnInhibit, as a player that
stops does; SIGKILL lets go only by the connection's end, as a player that
crashed does. Prints "held COOKIE" once the call is answered."""
import signal
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.ScreenSaver"
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
cookie = bus.call_sync(NAME, "/org/freedesktop/ScreenSaver", NAME, "Inhibit",
                       GLib.Variant("(ss)", ("vemu-test", "a film plays")),
                       GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)[0]
print("held", cookie, flush=True)


def let_go(*_):
    bus.call_sync(NAME, "/org/freedesktop/ScreenSaver", NAME, "UnInhibit",
                  GLib.Variant("(u)", (cookie,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    sys.exit(0)


signal.signal(signal.SIGTERM, let_go)
while True:
    signal.pause()
