"""Input to, and a capture of, a headless GNOME Shell, on its session bus.

    gnome_session.py key CODE     presses and lets go an evdev key code
    gnome_session.py move         moves the pointer a little
    gnome_session.py capture FILE saves the whole screen as a PNG
    gnome_session.py keep         keeps a session open until killed

Mutter's headless seat has a keyboard and a pointer only while a remote
desktop session is open: "keep" gives it them for good, as every real seat
has, so that a window that comes up has a keyboard before the first key.

Input goes through Mutter's remote desktop interface, as a remote desktop
client's does: to Mutter it is the user's own, and it ends an idle period. A
session lives as long as the connection that made it, so each call makes its
own. The screenshot interface answers only a few programs by their bus
names; this one takes the name of GNOME's screenshot tool for the call.
"""

import sys
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(name, path, interface, method, args=None, reply="()"):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None)


def keep():
    def devices(send):
        # Mutter makes a session's devices on their first use: a shift key
        # and a motion of nothing.
        send("NotifyKeyboardKeycode", GLib.Variant("(ub)", (42, True)))
        send("NotifyKeyboardKeycode", GLib.Variant("(ub)", (42, False)))
        send("NotifyPointerMotionRelative", GLib.Variant("(dd)", (0.0, 0.0)))
        GLib.MainLoop().run()
    remote_desktop(devices)


def remote_desktop(action):
    session = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                   "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")[0]
    interface = "org.gnome.Mutter.RemoteDesktop.Session"
    call("org.gnome.Mutter.RemoteDesktop", session, interface, "Start")
    action(lambda method, args: call("org.gnome.Mutter.RemoteDesktop", session, interface,
                                     method, args))
    call("org.gnome.Mutter.RemoteDesktop", session, interface, "Stop")


def key(code):
    def press(send):
        send("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, True)))
        send("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, False)))
    remote_desktop(press)


def move():
    def motion(send):
        send("NotifyPointerMotionRelative", GLib.Variant("(dd)", (3.0, 2.0)))
        send("NotifyPointerMotionRelative", GLib.Variant("(dd)", (-3.0, -2.0)))
    remote_desktop(motion)


def capture(path):
    owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)), "(u)")[0]
    if owned != 1:
        sys.exit("the screenshot tool's bus name is taken")
    # The shell learns who owns the name from a signal; give it a moment.
    for attempt in range(20):
        try:
            done = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                        "org.gnome.Shell.Screenshot", "Screenshot",
                        GLib.Variant("(bbs)", (False, False, path)), "(bs)")
            if done[0]:
                return
        except GLib.Error as error:
            if attempt == 19:
                sys.exit(f"no screenshot: {error.message}")
        time.sleep(0.1)
    sys.exit("no screenshot")


if sys.argv[1] == "key":
    key(int(sys.argv[2]))
elif sys.argv[1] == "move":
    move()
elif sys.argv[1] == "keep":
    keep()
elif sys.argv[1] == "capture":
    capture(sys.argv[2])
else:
    sys.exit(f"unknown action {sys.argv[1]}")
