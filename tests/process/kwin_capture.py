"""The whole screen of a running KWin, as a PNG, through its screenshot
interface (org.kde.KWin.ScreenShot2), which answers only programs a desktop
entry lists it for (see allow_kwin in idle_desktop_lib.sh).

    kwin_capture.py FILE

KWin writes the pixels into a pipe and answers with their size and layout
(32-bit pixels, blue first in memory); they are written out as 8-bit RGB.
"""

import os
import struct
import sys
import threading
import zlib

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
index = fds.append(write_end)
os.close(write_end)

pixels = bytearray()


def drain():
    with os.fdopen(read_end, "rb") as pipe:
        while chunk := pipe.read(1 << 20):
            pixels.extend(chunk)


reader = threading.Thread(target=drain)
reader.start()
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
    GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, index)),
    GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
del fds
reader.join(10)
info = reply.unpack()[0]
width, height, stride = info["width"], info["height"], info["stride"]
if len(pixels) < stride * height:
    sys.exit(f"kwin_capture.py: {len(pixels)} bytes for {width}x{height}")

rows = bytearray()
for y in range(height):
    row = pixels[y * stride:y * stride + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
    rows.append(0)
    rows.extend(rgb)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 1)))
    out.write(chunk(b"IEND", b""))
