"""The web page in a real browser: headless Chromium loads build-web/site/ from a
plain static server. What the canvas shows is vemu-render's frame k, pixel
for pixel, with stored settings and with settings given in the address; the
form reads, stores, restores and refuses values as the dialog does, and is
named, focused and stepped by keys and clicks as the desktop dialogs are; a
key or a pointer press ends a run and moving the mouse does not; the page
installs as an app and, after one visit, runs with the server gone; a new
build served over an older one never runs beside it.

    VEMU_WEB_DIR=build-web/site VEMU_RENDER=build/vemu-render python3 tests/web/page_test.py
"""

import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Chromium, Picture, read_png, static_server  # noqa: E402

WEB_DIR = os.environ.get("VEMU_WEB_DIR", "build-web/site")
RENDER = os.environ.get("VEMU_RENDER", "build/vemu-render")

ITEMS = {"Object": "Kalodrin/Object/Object", "Per": "Kalodrin/Object/Per",
         "Co": "Kalodrin/Color/Co"}
ROWS = ("1", "2", "3")  # HScroll1/Text1 (drop count) ... HScroll3/Text3 (brightness)

# Keys by the names the dialogs' shared tables use: the protocol's key, code
# and Windows key code.
KEYS = {
    "Right": ("ArrowRight", "ArrowRight", 39), "Left": ("ArrowLeft", "ArrowLeft", 37),
    "Down": ("ArrowDown", "ArrowDown", 40), "Up": ("ArrowUp", "ArrowUp", 38),
    "PageDown": ("PageDown", "PageDown", 34), "PageUp": ("PageUp", "PageUp", 33),
    "Home": ("Home", "Home", 36), "End": ("End", "End", 35), "Tab": ("Tab", "Tab", 9),
    "Enter": ("Enter", "Enter", 13), "Space": (" ", "Space", 32),
}

# How a scroll bar steps, shared with the desktop dialogs' tests.
STEPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialog",
                     "scroll_bar_steps.txt")


def scroll_bar_steps():
    with open(STEPS, encoding="utf-8") as f:
        rows = [line.split("#", 1)[0].split() for line in f]
    return [tuple(row) for row in rows if row]


def setting_options():
    """The settings' options in the order of their table, as vemu-render's
    usage lists them: ["--drops", ...]."""
    usage = subprocess.run([RENDER, "--help"], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\[(--[a-z-]+) N\]", usage)


def render(width, height, frames, params):
    """vemu-render's frame `frames` at that size and settings: values for the
    first settings, in the table's order; any setting after them at its
    default."""
    options = setting_options()
    assert len(params) <= len(options), (options, params)
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "frame.png")
        given = [arg for option, value in zip(options, params) for arg in (option, str(value))]
        subprocess.run([RENDER, "--size", f"{width}x{height}", "--frames", str(frames), *given,
                        "--png", png], check=True)
        with open(png, "rb") as f:
            return read_png(f.read())


# One evaluation reads the frame count and the canvas's pixels together, so
# both belong to the same frame (the page runs on one thread).
CAPTURE = """(() => {
  const c = document.getElementById("vemu");
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
    rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
  }
  let s = "";
  for (let i = 0; i < rgb.length; i += 0x8000)
    s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return {frames: vemuPage.frames(), width: c.width, height: c.height, rgb: btoa(s)};
})()"""


class PageTest(unittest.TestCase):
    width, height, scale = 480, 270, 1

    @classmethod
    def setUpClass(cls):
        cls._server = static_server(WEB_DIR)
        cls.url = cls._server.__enter__()
        cls.browser = Chromium(cls.width, cls.height, cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls._server.__exit__(None, None, None)

    def store(self, values):
        """Puts the page's origin's localStorage in this state first."""
        b = self.browser
        b.send("Page.navigate", url=self.url + "/manifest.webmanifest")
        b.wait_for("document.readyState === 'complete'")
        b.evaluate("localStorage.clear()")
        for key, text in values.items():
            b.evaluate(f"localStorage.setItem({json.dumps(ITEMS[key])}, {json.dumps(text)})")

    def stored(self):
        return {key: self.browser.evaluate(f"localStorage.getItem({json.dumps(item)})")
                for key, item in ITEMS.items()}

    def frames(self):
        return self.browser.evaluate("vemuPage.frames()")

    def running(self):
        return self.browser.evaluate("vemuPage.running()")

    def capture(self):
        import base64
        got = self.browser.evaluate(CAPTURE)
        return got["frames"], Picture(got["width"], got["height"], base64.b64decode(got["rgb"]))


class PixelIdentity(PageTest):
    """The canvas holds exactly vemu-render's frame k (k = frames shown)."""

    # name, stored texts, address, settings vemu-render draws with
    CASES = [
        ("nothing stored", {}, "?run", (100, 10, 128)),
        ("stored values", {"Object": "150", "Per": "5", "Co": "200"}, "?run", (150, 5, 200)),
        ("stored values out of range or not numbers give defaults",
         {"Object": "201", "Per": "abc", "Co": "255"}, "?run", (100, 10, 255)),
        ("address values over stored ones", {"Object": "150"},
         "?run&drops=200&fineness=40&brightness=255", (200, 40, 255)),
        ("real address values at the limits", {},
         "?run&drops=120.5&fineness=3&brightness=64", (120.5, 3, 64)),
        ("refused address values keep the stored ones", {"Object": "150", "Co": "70"},
         "?run&drops=abc&fineness=41&brightness=255", (150, 10, 255)),
        ("a word given twice keeps the stored value, whatever the second is",
         {"Object": "150", "Per": "7"}, "?run&drops=120&drops=abc&fineness=20&fineness=30",
         (150, 7, 128)),
        ("a word given three times too", {}, "?run&brightness=70&brightness=80&brightness=90",
         (100, 10, 128)),
        ("a NUL makes a value no number", {"Object": "50"}, "?run&drops=200%00abc", (50, 10, 128)),
        ("a NUL in a word makes it no word", {"Object": "50"}, "?run&drops%00=200",
         (50, 10, 128)),
        # As the saver reads the settings file: the number stops at the NUL.
        ("a stored text with a NUL is read up to it", {"Object": "12\0abc", "Per": "12\0abc"},
         "?run", (100, 12, 128)),
    ]

    def check_canvas(self, params):
        b = self.browser
        b.wait_for("vemuPage.frames() >= 8")
        frames, picture = self.capture()
        self.assertEqual((picture.width, picture.height),
                         (self.width * self.scale, self.height * self.scale))
        want = render(picture.width, picture.height, int(frames), params)
        self.assertIsNone(picture.first_difference(want), f"frame {frames}")

    def test_canvas_is_the_rendered_frame(self):
        for name, stored, address, params in self.CASES:
            with self.subTest(name):
                self.store(stored)
                self.browser.open(self.url + "/" + address)
                self.check_canvas(params)

    def test_refused_address_values_are_named_on_the_page(self):
        self.store({})
        self.browser.open(self.url + "/?run&drops=abc&fineness=41&colour=1")
        notice = self.browser.evaluate("document.getElementById('vemu-notice').innerText")
        self.assertIn('drops: "abc" is not a number; the stored value is used', notice)
        self.assertIn("fineness: 41 is outside 3 to 40; the stored value is used", notice)
        self.assertNotIn("colour", notice)

    def test_words_given_twice_and_nuls_are_named_truly(self):
        self.store({})
        self.browser.open(self.url + "/?run&drops=120&drops=abc&fineness=7&fineness=8"
                          "&fineness=9&brightness=100%00x")
        notice = self.browser.evaluate("document.getElementById('vemu-notice').innerText")
        self.assertEqual(notice.splitlines(), [
            "drops: given twice; the stored value is used",
            "fineness: given twice; the stored value is used",
            'brightness: "100?x" is not a number; the stored value is used'])

    def test_a_value_of_a_million_characters_is_refused_and_the_page_runs(self):
        # Chromium takes addresses up to 2 MB; the value is handed to the
        # core without a copy on its stack, refused (a number far outside
        # the limits, or no number) and named in a notice cut as the
        # desktop's messages are.
        # An address this long can keep a busy machine's browser from
        # answering for half a minute and more, far longer than the notice
        # stays (five seconds): the lines it shows are recorded as they come.
        hook = self.browser.send("Page.addScriptToEvaluateOnNewDocument", source="""
          window.vemuNoticeLines = [];
          new MutationObserver((changes) => {
            for (const c of changes)
              if (c.target.id === "vemu-notice")
                for (const n of c.addedNodes) vemuNoticeLines.push(n.textContent);
          }).observe(document, {childList: true, subtree: true});""")["identifier"]
        self.addCleanup(self.browser.send, "Page.removeScriptToEvaluateOnNewDocument",
                        identifier=hook)
        for name, value, quote in [("digits", "9" * 1_310_000, ""),
                                   ("Japanese", "あ" * 200_000, '"')]:
            with self.subTest(name):
                self.store({"Object": "150"})
                self.browser.open(self.url + "/?run&drops=" + urllib.parse.quote(value), 180)
                self.check_canvas((150, 10, 128))
                notice = self.browser.evaluate("vemuNoticeLines.join('\\n')")
                self.assertTrue(notice.startswith("drops: " + quote + value[:20]), notice[:80])
                self.assertTrue(notice.endswith("...; the stored value is used"), notice[-80:])
                self.assertLess(len(notice.encode()), 240)

    def test_screen_shows_the_canvas_one_to_one(self):
        # A screenshot is taken between two frame counts; it must be one of
        # the frames in between, over the whole window.
        self.store({})
        b = self.browser
        b.open(self.url + "/?run")
        b.wait_for("vemuPage.frames() >= 8")
        first = int(self.frames())
        shot = b.screenshot()
        last = int(self.frames())
        size = (self.width * self.scale, self.height * self.scale)
        self.assertEqual((shot.width, shot.height), size)
        matches = [k for k in range(first, last + 1)
                   if shot.differences(render(*size, k, (100, 10, 128))) == 0]
        self.assertTrue(matches, f"no frame from {first} to {last} matches the screenshot")


class PixelIdentityAtRatio2(PixelIdentity):
    """Device pixels: at a device pixel ratio of 2 the canvas has twice the
    window's CSS size and shows vemu-render's frame at that size."""

    width, height, scale = 240, 135, 2
    CASES = PixelIdentity.CASES[:1]
    # no size of their own
    test_refused_address_values_are_named_on_the_page = None
    test_words_given_twice_and_nuls_are_named_truly = None
    test_a_value_of_a_million_characters_is_refused_and_the_page_runs = None


class Pacing(PageTest):
    def test_frames_never_come_faster_than_the_60_ms_buckets(self):
        self.store({})
        b = self.browser
        b.open(self.url + "/?run")
        start_frames, start = self.frames(), time.monotonic()
        time.sleep(1.5)
        frames, elapsed = self.frames() - start_frames, time.monotonic() - start
        # One frame a bucket, and the one that may follow a frame at once.
        self.assertLessEqual(frames, elapsed / 0.060 + 2)
        self.assertGreater(frames, 0)


    def test_a_hidden_page_builds_no_frames_and_goes_on_when_shown(self):
        self.store({})
        b = self.browser
        b.open(self.url + "/?run")
        b.wait_for("vemuPage.frames() >= 3")

        def show(hidden):
            b.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => "
                       f"{'true' if hidden else 'false'}}});"
                       " document.dispatchEvent(new Event('visibilitychange'))")

        show(True)
        time.sleep(0.2)
        frames = self.frames()
        time.sleep(0.5)
        self.assertEqual(self.frames(), frames)
        show(False)
        b.wait_for(f"vemuPage.frames() > {frames}", timeout=5)


    def test_the_canvas_follows_the_windows_size(self):
        self.store({})
        b = self.browser
        b.open(self.url + "/?run")
        b.wait_for("vemuPage.frames() >= 3")
        try:
            b.send("Emulation.setDeviceMetricsOverride", width=300, height=200,
                   deviceScaleFactor=self.scale, mobile=False)
            b.wait_for("document.getElementById('vemu').width === 300 && "
                       "document.getElementById('vemu').height === 200")
            frames = self.frames()
            b.wait_for(f"vemuPage.frames() > {frames + 2}", timeout=5)
            shot = b.screenshot()
            self.assertEqual((shot.width, shot.height), (300, 200))
        finally:
            b.send("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                   deviceScaleFactor=self.scale, mobile=False)


class FormPage(PageTest):
    """The overlay's form, and what a user does to it."""

    width, height = 640, 480

    def open_form(self, stored):
        self.store(stored)
        self.browser.open(self.url + "/")
        self.browser.wait_for("!document.getElementById('vemu-form').hidden")

    def state(self):
        return self.browser.evaluate(
            "[1, 2, 3].map((n) => [Number(document.getElementById('vemu-HScroll' + n).value),"
            " document.getElementById('vemu-Text' + n).value])")

    def focus(self, element_id):
        self.browser.evaluate(f"document.getElementById({json.dumps(element_id)}).focus()")

    def press(self, element_id, key, code, key_code, times=1):
        self.focus(element_id)
        for _ in range(times):
            self.browser.key(key, code, key_code)

    def type_into(self, element_id, text, replace=True):
        self.focus(element_id)
        if replace:
            self.browser.evaluate(f"document.getElementById({json.dumps(element_id)}).select()")
            self.browser.key("Backspace", "Backspace", 8)
        if text:
            self.browser.type_text(text)

    def act(self, actions):
        """("press", id, key, times), ("type", id, text) replacing the text,
        ("append", id, text) after it."""
        for action in actions:
            if action[0] == "press":
                self.press(action[1], *action[2], times=action[3])
            else:
                self.type_into(action[1], action[2], replace=action[0] == "type")

    def form_hidden(self):
        return self.browser.evaluate("document.getElementById('vemu-form').hidden")


class Form(FormPage):
    """The dialog's captions, load, rules and buttons."""

    def test_the_form_carries_the_dialogs_captions(self):
        self.open_form({})
        texts = self.browser.evaluate(
            "['Label1', 'Label2', 'Label3', 'Label4', 'Label5', 'Command1', 'Command2',"
            " 'Command3'].map((n) => document.getElementById('vemu-' + n).textContent)"
            ".concat([document.querySelector('.vemu-caption').firstChild.textContent])")
        self.assertEqual(texts, [
            "スクリーンセーバー\u3000Vemu\u3000 \u3000\u3000\u3000設定画面", "Vadri_ko", "出現数",
            "細かさ", "明るさ", "設定", "取り消し", "初期に戻す",
            "スクリーンセーバー\u3000Vemu\u3000設定画面"])
        limits = self.browser.evaluate(
            "[1, 2, 3].map((n) => { const e = document.getElementById('vemu-HScroll' + n);"
            " return [Number(e.min), Number(e.max)]; })")
        self.assertEqual(limits, [[50, 200], [3, 40], [64, 255]])

    def test_load_and_typing(self):
        up = KEYS["PageDown"]  # toward the maximum, as on the desktop
        # name, stored, actions, scroll bars and texts afterwards
        cases = [
            ("nothing stored opens with the defaults", {}, [],
             [[100, "100"], [10, "10"], [128, "128"]]),
            ("stored values, refused ones as defaults",
             {"Object": "49.6", "Per": "41", "Co": "abc"}, [],
             [[50, "50"], [10, "10"], [128, "128"]]),
            ("typing 7 leaves the scroll bar", {}, [("type", "vemu-Text1", "7")],
             [[100, "7"], [10, "10"], [128, "128"]]),
            ("typing on to 75 moves it", {},
             [("type", "vemu-Text1", "7"), ("append", "vemu-Text1", "5")],
             [[75, "75"], [10, "10"], [128, "128"]]),
            ("50.5 sets 50 and the text follows", {}, [("type", "vemu-Text1", "50.5")],
             [[50, "50"], [10, "10"], [128, "128"]]),
            # As the dialog reads the settings file: the whole text is no number.
            ("stored texts with a NUL are no numbers", {"Object": "150\0", "Per": "12\0abc"},
             [], [[100, "100"], [10, "10"], [128, "128"]]),
            ("an emptied text box leaves its scroll bar", {}, [("type", "vemu-Text2", "")],
             [[100, "100"], [10, ""], [128, "128"]]),
            ("a number beyond the limits is refused as typed", {},
             [("type", "vemu-Text3", "300")], [[100, "100"], [10, "10"], [128, "300"]]),
            ("blanks inside a number are dropped", {}, [("type", "vemu-Text2", "2 5")],
             [[100, "100"], [25, "25"], [128, "128"]]),
            ("the text follows the scroll bar's large change", {},
             [("press", "vemu-HScroll1", up, 2), ("press", "vemu-HScroll3", up, 1)],
             [[120, "120"], [10, "10"], [144, "144"]]),
        ]
        for name, stored, actions, want in cases:
            with self.subTest(name):
                self.open_form(stored)
                self.act(actions)
                self.assertEqual(self.state(), want)
                self.assertEqual(self.stored(),
                                 {k: stored.get(k) for k in ITEMS})  # nothing stored yet

    def test_buttons(self):
        stored = {"Object": "150", "Per": "abc", "Co": "200"}
        up, down, end = KEYS["PageDown"], KEYS["PageUp"], KEYS["End"]
        moved = [("press", "vemu-HScroll1", up, 2), ("press", "vemu-HScroll2", down, 1),
                 ("press", "vemu-HScroll3", end, 1)]
        # name, actions, the button, stored texts afterwards, form closed
        cases = [
            ("Set stores the scroll bars", moved, "vemu-Command1",
             {"Object": "170", "Per": "5", "Co": "255"}, True),
            ("Set stores typed values", [("type", "vemu-Text1", "120"),
                                         ("type", "vemu-Text2", "5")], "vemu-Command1",
             {"Object": "120", "Per": "5", "Co": "200"}, True),
            ("Cancel stores nothing", moved, "vemu-Command2", stored, True),
            ("Restore defaults stores nothing by itself", moved, "vemu-Command3", stored, False),
            ("the close box stores the values as loaded", moved, "vemu-close",
             {"Object": "150", "Per": "10", "Co": "200"}, True),
        ]
        for name, actions, button, want, closed in cases:
            with self.subTest(name):
                self.open_form(stored)
                self.act(actions)
                self.browser.click_element(button)
                self.assertEqual(self.stored(), want)
                self.assertEqual(self.form_hidden(), closed)

    def test_restore_defaults_then_set_stores_the_defaults(self):
        self.open_form({"Object": "150", "Per": "5", "Co": "200"})
        self.browser.click_element("vemu-Command3")
        self.assertEqual(self.state(), [[100, "100"], [10, "10"], [128, "128"]])
        self.browser.click_element("vemu-Command1")
        self.assertEqual(self.stored(), {"Object": "100", "Per": "10", "Co": "128"})

    def test_each_opening_is_a_fresh_form(self):
        self.open_form({})
        self.type_into("vemu-Text3", "300")
        self.press("vemu-HScroll1", "PageUp", "PageUp", 33)
        self.browser.click_element("vemu-Command2")
        self.browser.click_element("vemu-settings")
        self.assertEqual(self.state(), [[100, "100"], [10, "10"], [128, "128"]])

    def test_a_refused_save_loses_nothing_and_says_why(self):
        before = {"Object": "150", "Per": "5"}
        self.open_form(before)
        # The browser refuses the third item, as a full storage does.
        self.browser.evaluate(
            "(() => { const set = Storage.prototype.setItem;"
            " Storage.prototype.setItem = function (k, v) {"
            "  if (k === 'Kalodrin/Color/Co') throw new Error('quota exceeded');"
            "  return set.call(this, k, v); }; })()")
        self.press("vemu-HScroll1", "PageUp", "PageUp", 33)
        self.browser.click_element("vemu-Command1")
        self.browser.evaluate("delete Storage.prototype.setItem")
        self.assertEqual(self.stored(), {"Object": "150", "Per": "5", "Co": None})
        self.assertFalse(self.form_hidden())
        self.assertEqual(
            self.browser.evaluate("document.getElementById('vemu-form-status').textContent"),
            "localStorage refused the settings: quota exceeded")

    def test_a_click_beside_the_form_keeps_its_changes_pending(self):
        # The overlay beside the open form starts the saver, with the stored
        # values; what the form holds stays there, not stored, until Set.
        self.open_form({"Object": "150"})
        b = self.browser
        self.type_into("vemu-Text2", "25")
        self.press("vemu-HScroll1", *KEYS["PageDown"])
        self.assertEqual(b.evaluate("document.elementFromPoint(5, 5).id"), "vemu-overlay")
        b.click(5, 5)
        b.wait_for("vemuPage.running() && vemuPage.frames() >= 8")
        frames, picture = self.capture()
        want = render(picture.width, picture.height, int(frames), (150, 10, 128))
        self.assertIsNone(picture.first_difference(want), "the run uses the stored values")
        b.key("a", "KeyA", 65)
        b.wait_for("!vemuPage.running()")
        self.assertFalse(self.form_hidden())
        self.assertEqual(self.state(), [[160, "160"], [25, "25"], [128, "128"]])
        self.assertEqual(self.stored(), {"Object": "150", "Per": None, "Co": None})
        b.click_element("vemu-Command1")
        self.assertEqual(self.stored(), {"Object": "160", "Per": "25", "Co": "128"})

    def test_the_next_start_uses_what_was_set(self):
        self.open_form({})
        self.type_into("vemu-Text1", "200")
        self.type_into("vemu-Text2", "40")
        self.type_into("vemu-Text3", "255")
        self.browser.click_element("vemu-Command1")
        self.browser.click_element("vemu-start")
        self.browser.wait_for("vemuPage.frames() >= 8")
        frames, picture = self.capture()
        want = render(picture.width, picture.height, int(frames), (200, 40, 255))
        self.assertIsNone(picture.first_difference(want))


class Keyboard(FormPage):
    """The form as the desktop dialogs are worked: the focus, Tab, the scroll
    bars' keys, arrows, track and thumb."""

    def active(self):
        return self.browser.evaluate("document.activeElement.id")

    def tab(self, back=False):
        self.browser.key(*KEYS["Tab"], modifiers=Chromium.SHIFT if back else 0)
        return self.active()

    def test_focus_starts_on_the_start_and_tab_follows_the_desktop_order(self):
        # Where the overlay's line says Enter starts: on the start button;
        # the form's first control is the next stop.
        self.open_form({})
        self.assertEqual(self.active(), "vemu-start")
        order = [self.tab() for _ in range(9)]
        self.assertEqual(order, ["vemu-" + n for n in (
            "HScroll1", "Text1", "HScroll2", "Text2", "Command1", "Command2", "Command3",
            "HScroll3", "Text3")])
        self.assertEqual([self.tab(back=True) for _ in range(8)], ["vemu-" + n for n in (
            "HScroll3", "Command3", "Command2", "Command1", "Text2", "HScroll2", "Text1",
            "HScroll1")])
        # Before the form only the start; the close box is out of the order.
        self.assertEqual(self.tab(back=True), "vemu-start")
        # Each opening starts on HScroll1 again.
        self.browser.click_element("vemu-Command2")
        self.assertEqual(self.active(), "vemu-start")
        self.browser.click_element("vemu-settings")
        self.assertEqual(self.active(), "vemu-HScroll1")

    def click_part(self, bar, part):
        """A click on an arrow button or on the track beside the thumb."""
        x, y = self.browser.evaluate(
            f"(() => {{ const r = document.getElementById('vemu-{bar}').getBoundingClientRect();"
            " const t = document.querySelector('#vemu-" + bar + " .vemu-scroll-thumb')"
            ".getBoundingClientRect(); const h = r.height;"
            f" return {{'arrow-left': [r.left + h / 2, r.top + h / 2],"
            " 'arrow-right': [r.right - h / 2, r.top + h / 2],"
            " 'track-left': [(r.left + h + t.left) / 2, r.top + h / 2],"
            f" 'track-right': [(t.right + r.right - h) / 2, r.top + h / 2]}}[{json.dumps(part)}];"
            " })()")
        self.browser.click(x, y)

    def test_scroll_bars_step_as_the_desktop_dialogs(self):
        self.open_form({})
        for bar, given, want in scroll_bar_steps():
            if given in KEYS:
                self.focus(f"vemu-{bar}")
                self.browser.key(*KEYS[given])
            else:
                self.click_part(bar, given)
            row = bar[-1]
            text, now = self.browser.evaluate(
                f"[document.getElementById('vemu-Text{row}').value,"
                f" document.getElementById('vemu-{bar}').getAttribute('aria-valuenow')]")
            self.assertEqual((text, now), (want, want), f"{bar} after {given}")
        self.assertEqual(self.stored(), {k: None for k in ITEMS})

    def value_when_still(self, bar):
        """The scroll bar's value once it has not moved for a second (twenty
        times the repeat's interval)."""
        last, since, deadline = None, time.monotonic(), time.monotonic() + 30
        while time.monotonic() < deadline:
            value = self.browser.evaluate(f"document.getElementById('vemu-{bar}').value")
            if value != last:
                last, since = value, time.monotonic()
            elif time.monotonic() - since > 1.0:
                return value
            time.sleep(0.05)
        raise TimeoutError(f"{bar} never came to rest")

    def test_a_held_press_repeats_and_the_track_stops_under_the_pointer(self):
        self.open_form({})
        b = self.browser
        # Three quarters along HScroll1's track: from 100 by tens until the
        # thumb is under the pointer, well short of the maximum 200.
        x, y = b.evaluate(
            "(() => { const r = document.getElementById('vemu-HScroll1').getBoundingClientRect();"
            " return [r.left + r.height + 0.75 * (r.width - 2 * r.height), r.top + r.height / 2];"
            " })()")
        b.mouse_down(x, y)
        value = self.value_when_still("HScroll1")
        thumb = b.evaluate("(() => { const t = document.querySelector('#vemu-HScroll1"
                           " .vemu-scroll-thumb').getBoundingClientRect();"
                           " return [t.left, t.right]; })()")
        b.mouse_up(x, y)
        self.assertGreater(value, 120)
        self.assertLess(value, 200)
        self.assertEqual((value - 100) % 10, 0)
        self.assertTrue(thumb[0] <= x < thumb[1], f"thumb {thumb}, pointer {x}")
        self.assertEqual(self.state()[0], [value, str(value)])
        # An arrow held repeats until it is let go.
        x, y = b.evaluate(
            "(() => { const r = document.getElementById('vemu-HScroll2').getBoundingClientRect();"
            " return [r.left + r.height / 2, r.top + r.height / 2]; })()")
        b.mouse_down(x, y)
        b.wait_for("document.getElementById('vemu-HScroll2').value <= 6")
        b.mouse_up(x, y)
        value = self.value_when_still("HScroll2")
        self.assertEqual(self.state()[1], [value, str(value)])

    def test_the_thumb_sets_the_value_when_let_go(self):
        self.open_form({})
        b = self.browser
        x, y, end = b.evaluate(
            "(() => { const t = document.querySelector('#vemu-HScroll1 .vemu-scroll-thumb')"
            ".getBoundingClientRect(); const r = document.getElementById('vemu-HScroll1')"
            ".getBoundingClientRect(); return [t.left + t.width / 2, t.top + t.height / 2,"
            " r.right + 40]; })()")
        b.mouse_down(x, y)
        for step in range(1, 11):
            b.mouse_move(x + (end - x) * step / 10, y, held=True)
        moved = b.evaluate("document.querySelector('#vemu-HScroll1 .vemu-scroll-thumb')"
                           ".getBoundingClientRect().left")
        self.assertGreater(moved, x)
        self.assertEqual(self.state()[0], [100, "100"], "the value during the drag")
        b.mouse_up(end, y)
        self.assertEqual(self.state()[0], [200, "200"])

    def started(self):
        """Whether a run began (and goes on: the key that started it is no
        key that ends it)."""
        b = self.browser
        try:
            b.wait_for("vemuPage.running() && vemuPage.frames() >= 3", timeout=5)
        except TimeoutError:
            return False
        frames = self.frames()
        b.wait_for(f"vemuPage.frames() > {frames}", timeout=5)
        return self.running()

    def test_enter_or_space_on_the_overlay_starts_the_saver(self):
        b = self.browser
        blur = "document.activeElement.blur()"

        def after_a_run():
            b.key(*KEYS["Enter"])
            self.assertTrue(self.started())
            b.key("a", "KeyA", 65)
            b.wait_for("!vemuPage.running()")

        def tab_into_the_form():
            self.assertEqual(self.tab(), "vemu-HScroll1")

        # name, what to do first, the key, whether the saver starts
        cases = [
            ("Enter right after the page's load", lambda: None, "Enter", True),
            ("Space right after the page's load", lambda: None, "Space", True),
            ("Enter after a run has ended", after_a_run, "Enter", True),
            ("Enter on the start button", lambda: self.focus("vemu-start"), "Enter", True),
            ("Space on the start button", lambda: self.focus("vemu-start"), "Space", True),
            ("Enter on no control", lambda: b.evaluate(blur), "Enter", True),
            ("Space on no control", lambda: b.evaluate(blur), "Space", True),
            ("Enter after Cancel", lambda: b.click_element("vemu-Command2"), "Enter", True),
            ("Enter on a scroll bar reached by Tab is the form's", tab_into_the_form, "Enter",
             False),
            ("Space on a scroll bar reached by Tab is the form's", tab_into_the_form, "Space",
             False),
            ("Space on a form button is the button's", lambda: self.focus("vemu-Command3"),
             "Space", False),
            ("Enter in a text box is the form's", lambda: self.focus("vemu-Text1"), "Enter",
             False),
        ]
        for name, first, key, starts in cases:
            with self.subTest(name):
                self.open_form({})
                first()
                b.key(*KEYS[key])
                if starts:
                    self.assertTrue(self.started())
                    # A key press is a user's gesture: full screen, as a click.
                    b.wait_for("!!document.fullscreenElement")
                else:
                    time.sleep(0.3)
                    self.assertFalse(self.running())
                    self.assertFalse(self.form_hidden())

    def test_no_pointer_over_the_running_saver(self):
        self.store({})
        b = self.browser
        b.open(self.url + "/?run")
        b.wait_for("vemuPage.running()")
        cursor = ("(() => { const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);"
                  " return [e.id, getComputedStyle(e).cursor]; })()")
        self.assertEqual(b.evaluate(cursor), ["vemu", "none"])
        b.key("a", "KeyA", 65)
        b.wait_for("!vemuPage.running()")
        self.assertNotEqual(b.evaluate(cursor)[1], "none")


class Accessibility(PageTest):
    """What a screen reader is told: the accessibility tree's roles, names and
    values."""

    width, height = 640, 480

    def tree(self):
        nodes = self.browser.send("Accessibility.getFullAXTree")["nodes"]
        return [(n.get("role", {}).get("value"), n.get("name", {}).get("value"),
                 n.get("value", {}).get("value"))
                for n in nodes if not n.get("ignored")]

    def test_every_control_is_named_and_the_form_is_a_dialog(self):
        self.store({"Per": "7"})
        b = self.browser
        b.open(self.url + "/")
        b.wait_for("!document.getElementById('vemu-form').hidden")
        tree = self.tree()
        named = {(role, name) for role, name, _ in tree}
        for role_name in [("dialog", "スクリーンセーバー\u3000Vemu\u3000設定画面"),
                          ("button", "閉じる"), ("button", "設定"), ("button", "取り消し"),
                          ("button", "初期に戻す")]:
            self.assertIn(role_name, named)
        rows = [(role, name, value) for role, name, value in tree
                if role in ("slider", "textbox")]
        # The rows of settings added later follow these.
        self.assertEqual(rows[:6], [
            ("slider", "出現数", 100), ("textbox", "出現数", "100"),
            ("slider", "細かさ", 7), ("textbox", "細かさ", "7"),
            ("slider", "明るさ", 128), ("textbox", "明るさ", "128")])
        self.assertEqual(len(rows), 2 * len(setting_options()))
        self.assertFalse([n for n in tree if n[0] == "button" and n[1] in ("", "\u00d7")])
        start = [name for role, name, _ in tree if role == "button" and "Enter" in name]
        self.assertEqual(len(start), 1)
        self.assertTrue(start[0].startswith("クリックか Enter キーで開始"), start[0])
        # A step is heard: the slider's value follows.
        b.key(*KEYS["Tab"])
        b.key(*KEYS["PageDown"])
        self.assertIn(("slider", "出現数", 110), self.tree())


    def test_the_overlay_says_first_what_the_page_is(self):
        # A first-time visitor reads what the page is before anything else:
        # one line in Japanese, then in English (marked so for a screen
        # reader), both on the first screen, before the start.
        self.store({})
        b = self.browser
        b.open(self.url + "/")
        lines = b.evaluate("""(() => {
          const walk = document.createTreeWalker(document.getElementById('vemu-overlay'),
              NodeFilter.SHOW_TEXT, {acceptNode: (n) => n.textContent.trim() ? 1 : 3});
          const out = [];
          for (let n = walk.nextNode(); n && out.length < 3; n = walk.nextNode()) {
            const r = n.parentElement.getBoundingClientRect();
            out.push([n.textContent, n.parentElement.closest('[lang]').lang,
                      r.width > 0 && r.top >= 0 && r.bottom <= innerHeight,
                      !!n.parentElement.closest('button')]);
          }
          return out;
        })()""")
        (ja, ja_lang, ja_seen, ja_button), (en, en_lang, en_seen, en_button) = lines[:2]
        self.assertIn("スクリーンセーバー", ja)
        self.assertIn("screen saver", en)
        self.assertEqual((ja_lang, en_lang), ("ja", "en"))
        self.assertTrue(ja_seen and en_seen)
        self.assertFalse(ja_button or en_button, "the line is no part of the start")
        self.assertTrue(lines[2][3], "the start comes next")


def png_size(data):
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    return struct.unpack(">II", data[16:24])


class Installable(PageTest):
    """The page as an app: its manifest, icons and favicon."""

    def fetch(self, path):
        with urllib.request.urlopen(self.url + path, timeout=20) as answer:
            return answer.read()

    def test_the_manifest_parses_and_nothing_stands_in_the_way_of_installing(self):
        self.store({})
        b = self.browser
        b.open(self.url + "/")
        got = b.send("Page.getAppManifest")
        self.assertEqual(got["errors"], [])
        manifest = got["manifest"]
        self.assertEqual((manifest["name"], manifest["display"]),
                         ("スクリーンセーバー\u3000Vemu", "kFullscreen"))
        self.assertEqual(b.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        for icon in manifest["icons"]:
            size = tuple(int(n) for n in icon["sizes"].split("x"))
            data = self.fetch(urllib.parse.urlparse(icon["url"]).path)
            self.assertEqual(png_size(data), size, icon["url"])
        self.assertEqual(sorted(i["sizes"] for i in manifest["icons"]), ["192x192", "512x512"])

    def test_the_favicon_is_the_projects_icon(self):
        favicon = self.fetch("/favicon.ico")
        self.assertEqual(favicon[:4], b"\0\0\1\0")  # an icon directory
        self.assertEqual(struct.unpack("<H", favicon[4:6])[0], 7)  # 16 to 256 pixels


class Offline(PageTest):
    """After one visit the page opens and runs with the server gone: its
    service worker keeps the files."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Chromium(cls.width, cls.height, cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def test_a_reload_runs_the_saver_with_the_server_gone(self):
        b = self.browser
        with static_server(WEB_DIR) as url:
            self.url = url
            self.store({"Object": "150"})
            b.open(url + "/?run&fineness=20")
            # (Never a promise that may not settle: the protocol would wait for it.)
            b.wait_for("Promise.race([navigator.serviceWorker.ready.then(() => true),"
                       " new Promise((done) => setTimeout(() => done(false), 500))])")
            b.wait_for("!!navigator.serviceWorker.controller")
        with self.assertRaises(urllib.error.URLError):
            urllib.request.urlopen(url + "/", timeout=10)
        b.send("Network.clearBrowserCache")
        b.reload()
        b.wait_for("vemuPage.frames() >= 8")
        frames, picture = self.capture()
        want = render(picture.width, picture.height, int(frames), (150, 20, 128))
        self.assertIsNone(picture.first_difference(want), f"frame {frames}")
        # The form too, and a file the page never had is no file.
        b.open(url + "/")
        b.wait_for("!document.getElementById('vemu-form').hidden")
        self.assertEqual(self.state(), [[150, "150"], [10, "10"], [128, "128"]])
        self.assertFalse(b.evaluate("fetch('nothing.txt').then(() => true, () => false)"))

    state = FormPage.state


class Published(unittest.TestCase):
    """The folder to publish holds the page's own files and nothing else (no
    build tree's files): each is one the service worker keeps, or the worker
    itself."""

    def test_the_folder_holds_the_pages_files_alone(self):
        with open(os.path.join(WEB_DIR, "sw.js"), encoding="utf-8") as f:
            listed = re.search(r"const FILES = \[(.*)\];", f.read()).group(1)
        kept = {"index.html" if name == "./" else name for name in json.loads("[" + listed + "]")}
        self.assertEqual(set(os.listdir(WEB_DIR)), kept | {"sw.js"})


# The build a page ran with: the id its index.html names, and the marks that
# another_build() leaves in every file it makes (none in the real build's).
BUILD_SHOWN = """(() => ({
  build: (document.querySelector('meta[name="vemu-build"]') || {}).content || "",
  marks: (window.vemuTestMarks || []).slice().sort(),
  css: getComputedStyle(document.documentElement).getPropertyValue("--vemu-test-build").trim(),
}))()"""
# The WebAssembly modules the page compiles leave their mark too.
NOTE_MODULES = """(() => {
  const note = (module) => {
    if (WebAssembly.Module.customSections(module, "vemu-test-build").length)
      (self.vemuTestMarks = self.vemuTestMarks || []).push("vemu.wasm");
  };
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming) WebAssembly.instantiateStreaming = function (...args) {
    return streaming.apply(this, args).then((r) => { note(r.module); return r; });
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    return instantiate.apply(this, args).then((r) => {
      if (r.module) note(r.module); else if (args[0] instanceof WebAssembly.Module) note(args[0]);
      return r;
    });
  };
})()"""
ALL_MARKS = ["page.js", "vemu.js", "vemu.wasm"]


def leb128(n):
    out = b""
    while True:
        byte, n = n & 0x7F, n >> 7
        out += bytes([byte | (0x80 if n else 0)])
        if not n:
            return out


def another_build(site, out):
    """A copy of the published `site` as another build would publish it: a
    new id in every name and text that holds the old one, and in each file
    a mark of its own (a line of JavaScript, a custom section of the
    WebAssembly module, a CSS property). Returns the new id."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        old = re.search(r'<meta name="vemu-build" content="([0-9a-f]+)">', f.read()).group(1)
    new = "".join("0123456789abcdef"[(int(c, 16) + 1) % 16] for c in old)
    os.makedirs(out)
    for name in os.listdir(site):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        plain = name.replace("-" + old, "")
        if name.endswith(".wasm"):
            payload = b"vemu-test-build"
            data += b"\0" + leb128(len(leb128(len(payload))) + 2 * len(payload)) + \
                leb128(len(payload)) + payload + payload
        elif name.endswith((".js", ".css", ".html", ".webmanifest")):
            data = data.replace(old.encode(), new.encode())
            if name.endswith(".js") and name != "sw.js":
                data += f"\n;(self.vemuTestMarks = self.vemuTestMarks || []).push({json.dumps(plain)});\n".encode()
            elif name.endswith(".css"):
                data += b"\n:root { --vemu-test-build: B; }\n"
        with open(os.path.join(out, name.replace(old, new)), "wb") as f:
            f.write(data)
    return new


class Updates(unittest.TestCase):
    """A new build served while a browser holds an older one: the page runs
    the files of one build, never of two, whether the service worker or the
    browser's own cache keeps the old files."""

    width, height = 320, 240

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vemu-sites.")
        self.addCleanup(lambda: shutil.rmtree(self.folder, ignore_errors=True))
        self.old, self.new = os.path.join(self.folder, "old"), os.path.join(self.folder, "new")
        shutil.copytree(WEB_DIR, self.old)
        self.new_build = another_build(self.old, self.new)
        with open(os.path.join(self.old, "index.html"), encoding="utf-8") as f:
            self.old_build = re.search(r'content="([0-9a-f]{16})"', f.read()).group(1)
        # The folder the server serves, switched from one build to the other
        # at once, as a publishing step renames a folder into place.
        self.served = os.path.join(self.folder, "served")
        os.symlink(self.old, self.served)
        self.browser = Chromium(self.width, self.height)
        self.addCleanup(self.browser.close)
        self.browser.send("Page.addScriptToEvaluateOnNewDocument", source=NOTE_MODULES)

    def serve(self, folder):
        os.symlink(folder, self.served + ".next")
        os.replace(self.served + ".next", self.served)

    def shown(self):
        """(the build's id, whether it is the new one), after checking that
        every file came from that one build."""
        got = self.browser.evaluate(BUILD_SHOWN)
        if got["build"] == self.new_build:
            self.assertEqual((got["marks"], got["css"]), (ALL_MARKS, "B"), got)
            return True
        self.assertEqual(got, {"build": self.old_build, "marks": [], "css": ""})
        return False

    def runs(self):
        b = self.browser
        b.wait_for("vemuPage.running() && vemuPage.frames() >= 3", timeout=20)
        frames = b.evaluate("vemuPage.frames()")
        b.wait_for(f"vemuPage.frames() > {frames}", timeout=5)

    def reload(self, timeout):
        b = self.browser
        b.evaluate("window.vemuPage = undefined")
        b.send("Page.reload")
        b.wait_for(Chromium.PAGE_READY, timeout=timeout)

    def test_a_new_build_with_a_slow_module_past_the_workers_wait(self):
        slow = {"on": False}
        b = self.browser
        with static_server(self.served,
                           lambda path, _: 6 if slow["on"] and ".wasm" in path else 0) as url:
            b.open(url + "/?run")
            b.wait_for("Promise.race([navigator.serviceWorker.ready.then(() => true),"
                       " new Promise((done) => setTimeout(() => done(false), 500))])")
            b.wait_for("!!navigator.serviceWorker.controller")
            self.assertFalse(self.shown())
            # The new build, its module taking longer than the worker waits
            # for an answer before it gives the kept copy.
            self.serve(self.new)
            slow["on"] = True
            self.reload(timeout=40)
            self.runs()
            self.assertTrue(self.shown(), "the new build once it has come")
        # With the server gone, a whole build still: the one the worker keeps.
        self.reload(timeout=30)
        self.runs()
        self.shown()

    def test_a_build_whose_files_cannot_be_had_says_so_after_one_more_try(self):
        # A page whose module the server no longer has (as when a browser's
        # cache kept the page of a build since replaced): asked for once
        # more, then a line says so; no endless reloads.
        for name in os.listdir(self.new):
            if name.endswith(".wasm"):
                os.remove(os.path.join(self.new, name))
        asked = []
        b = self.browser
        def count(path, headers):
            if headers.get("Sec-Fetch-Mode") == "navigate":
                asked.append(path)

        with static_server(self.new, count) as url:
            b.send("Page.navigate", url=url + "/")
            # (The page may be between two loads when asked.)
            b.wait_for("(document.getElementById('vemu-notice') || {hidden: true}).hidden === false",
                       timeout=20)
            time.sleep(1)
            notice = b.evaluate("document.getElementById('vemu-notice').textContent")
        self.assertIn("could not load", notice)
        self.assertIn(".wasm", notice)
        self.assertEqual(len(asked), 2, "the page, and once more")

    def test_a_new_build_past_the_browsers_own_cache(self):
        # Without a service worker (a browser or an address that has none),
        # from a plain static server whose answers the browser keeps for a
        # while: files a day old are fresh for hours.
        b = self.browser
        b.send("Network.enable")
        b.send("Network.setBypassServiceWorker", bypass=True)
        day = 24 * 3600
        for folder, age in ((self.old, 10 * day), (self.new, 5 * day)):
            for name in os.listdir(folder):
                when = time.time() - age
                os.utime(os.path.join(folder, name), (when, when))
        with static_server(self.served) as url:
            b.open(url + "/?run")
            self.runs()
            self.assertFalse(self.shown())
            self.serve(self.new)
            # A reload asks for the page again and takes the rest from the
            # cache where it can: the new page and the new build's files.
            self.reload(timeout=30)
            self.runs()
            self.assertTrue(self.shown())
            # A visit may take the page itself from the cache too: a whole
            # build either way.
            b.open(url + "/?run")
            self.runs()
            self.shown()


class Ending(PageTest):
    """A key or a mouse button ends the run (back to the overlay, full
    screen left, no more frames); moving the mouse does not."""

    width, height = 640, 480

    def start(self, how):
        self.store({})
        b = self.browser
        if how == "click":
            b.open(self.url + "/")
            # Where the start button lies: a tap there once the run has
            # ended would find it under the finger.
            self.start_point = b.evaluate(
                "(() => { const r = document.getElementById('vemu-start').getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            b.click_element("vemu-start")
            # A click is a user's gesture, for which the browser allows full screen.
            b.wait_for("!!document.fullscreenElement")
        else:
            b.open(self.url + "/?run")
        b.wait_for("vemuPage.running() && vemuPage.frames() >= 3")

    def test_what_ends_a_run(self):
        b = self.browser
        cx, cy = self.width / 2, self.height / 2
        # name, how the run starts, the input, whether it ends the run
        cases = [
            ("a key ends a run started by a click", "click", lambda: b.key("a", "KeyA", 65), True),
            ("a mouse button ends it", "click", lambda: b.click(cx, cy), True),
            ("the right button too", "address", lambda: b.click(cx, cy, "right"), True),
            ("a key ends a run started by the address", "address",
             lambda: b.key("Enter", "Enter", 13), True),
            ("Space ends it, and starts no other run", "click", lambda: b.key(*KEYS["Space"]),
             True),
            ("a tap ends a full-screen run, and starts no other", "click",
             lambda: b.touch(self.start_point), True),
            ("a swipe ends it too", "click", lambda: b.touch((cx, cy), (cx + 40, cy + 20)), True),
            ("leaving full screen ends it", "click",
             lambda: b.evaluate("document.exitFullscreen()"), True),
            ("moving the mouse does not", "click",
             lambda: [b.mouse_move(cx + d, cy + d) for d in range(0, 100, 10)], False),
        ]
        for name, how, give_input, ends in cases:
            with self.subTest(name):
                self.start(how)
                give_input()
                time.sleep(0.3)
                frames = self.frames()
                time.sleep(0.3)
                self.assertEqual(self.running(), not ends)
                overlay_shown = b.evaluate("!document.getElementById('vemu-overlay').hidden")
                self.assertEqual(overlay_shown, ends)
                if ends:
                    self.assertEqual(self.frames(), frames, "frames after the end")
                    self.assertFalse(b.evaluate("!!document.fullscreenElement"))
                else:
                    self.assertGreater(self.frames(), frames)


if __name__ == "__main__":
    unittest.main(verbosity=2)
