"""What the page tests need of a browser, with nothing but Python's own
library: headless Chromium driven over its DevTools protocol on a pipe (no
port is opened for it), a static file server on 127.0.0.1, and pictures read
with ImageMagick."""

import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class Chromium:
    """One headless Chromium with one page, at a fixed window size and
    device pixel ratio. Commands go to the page's session; results come back
    as Python values."""

    def __init__(self, width, height, scale=1):
        self.profile = tempfile.mkdtemp(prefix="vemu-chromium.")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [
            "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--remote-debugging-pipe",
            f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
            f"--force-device-scale-factor={scale}", "about:blank",
        ]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses root
        # The protocol pipe is fd 3 (commands in) and fd 4 (replies out);
        # bash, as the pipes' own numbers may have two digits (sh takes one).
        shell = 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["bash", "-c", shell, "chromium", *args],
            pass_fds=(to_browser_r, from_browser_w),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.session = None
        target = next(t for t in self.send("Target.getTargets")["targetInfos"]
                      if t["type"] == "page")
        self.session = self.send("Target.attachToTarget", targetId=target["targetId"],
                                 flatten=True)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        # Headless windows keep a minimum size of their own; the page's
        # viewport is set exactly.
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)

    def close(self):
        with contextlib.suppress(OSError):
            os.close(self._to_browser)
        with contextlib.suppress(OSError):
            os.close(self._from_browser)
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
        self.log.close()

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                self.log.seek(0)
                raise RuntimeError("Chromium ended: " + self.log.read()[-2000:].decode("utf-8", "replace"))
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, timeout=30, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def evaluate(self, expression, timeout=30):
        result = self.send("Runtime.evaluate", timeout, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression, max(30, timeout))
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError(f"never true: {expression}")

    PAGE_READY = ("document.readyState === 'complete' && !!window.vemuPage && "
                  "window.vemuPage.ready === true")

    def open(self, url, timeout=20):
        self.send("Page.navigate", url=url)
        self.wait_for(self.PAGE_READY, timeout)

    def reload(self):
        # The old page's state must not pass for the new one's.
        self.evaluate("window.vemuPage = undefined")
        # Not a forced reload, which would pass by the page's service worker.
        self.send("Page.reload")
        self.wait_for(self.PAGE_READY)

    def screenshot(self):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        return read_png(base64.b64decode(data))

    # Input as a user gives it: through the browser's input pipeline.
    def click(self, x, y, button="left"):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                      clickCount=1)

    def mouse_down(self, x, y):
        self.send("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left",
                  clickCount=1)

    def mouse_up(self, x, y):
        self.send("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left",
                  clickCount=1)

    def mouse_move(self, x, y, held=False):
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y,
                  button="left" if held else "none", buttons=1 if held else 0)

    SHIFT = 8  # the protocol's modifier bit

    def key(self, key, code, key_code, modifiers=0):
        # A key that types a character (Space, Enter) carries its text, as a
        # real key press does.
        text = {" ": " ", "Enter": "\r"}.get(key)
        for kind in ("keyDown", "keyUp"):
            extra = {"text": text} if text and kind == "keyDown" else {}
            self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=key_code, modifiers=modifiers, **extra)

    def touch(self, *points):
        """A finger put down at the first (x, y), slid through the others and
        lifted, with the browser's touch emulation on for it. At one point it
        is a tap, which the browser follows with mouse events and a click;
        slid, it is a swipe, followed by none."""
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        try:
            for i, (x, y) in enumerate(points):
                self.send("Input.dispatchTouchEvent", type="touchMove" if i else "touchStart",
                          touchPoints=[{"x": x, "y": y}])
            self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        finally:
            self.send("Emulation.setTouchEmulationEnabled", enabled=False)

    def type_text(self, text):
        self.send("Input.insertText", text=text)

    def click_element(self, element_id):
        box = self.evaluate(
            f"(() => {{ const r = document.getElementById({json.dumps(element_id)})"
            ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        self.click(*box)


class Picture:
    """Pixels as rows of (r, g, b) bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def region(self, width, height):
        rows = [self.rgb[y * self.width * 3:(y * self.width + width) * 3] for y in range(height)]
        return Picture(width, height, b"".join(rows))

    def differences(self, other):
        if (self.width, self.height) != (other.width, other.height):
            return -1
        return sum(1 for i in range(0, len(self.rgb), 3)
                   if self.rgb[i:i + 3] != other.rgb[i:i + 3])

    def first_difference(self, other):
        for i in range(0, min(len(self.rgb), len(other.rgb)), 3):
            if self.rgb[i:i + 3] != other.rgb[i:i + 3]:
                p = i // 3
                return (p % self.width, p // self.width, tuple(self.rgb[i:i + 3]),
                        tuple(other.rgb[i:i + 3]))
        return None


def read_png(data):
    """A PNG as a Picture, read by ImageMagick as plain 8-bit RGB."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=data,
                          capture_output=True, check=True).stdout.split()
    rgb = subprocess.run(["convert", "png:-", "-alpha", "off", "-depth", "8", "rgb:-"],
                         input=data, capture_output=True, check=True).stdout
    return Picture(int(size[0]), int(size[1]), rgb)


@contextlib.contextmanager
def static_server(folder, delay=None):
    """A plain static file server for `folder` on 127.0.0.1 and a free port,
    as `python3 -m http.server` serves it; yields its address. `delay`, when
    given, is called with each request's path and headers and says how many
    seconds to wait before answering (a slow server, or a slow connection)."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            seconds = delay(self.path, self.headers) if delay else 0
            if seconds:
                time.sleep(seconds)
            super().do_GET()

        # The library's handler refuses addresses past 64 kB; Chromium sends
        # them up to 2 MB, which the page must take too.
        longest = 4 << 20

        def handle_one_request(self):
            self.raw_requestline = self.rfile.readline(self.longest + 1)
            if len(self.raw_requestline) > self.longest:
                self.send_error(414)
                return
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            method = getattr(self, "do_" + self.command, None)
            if not method:
                self.send_error(501)
                return
            method()
            self.wfile.flush()

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    # A connection the browser opened ahead and never used must not hold up
    # the server's end (which would wait for its thread).
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()
