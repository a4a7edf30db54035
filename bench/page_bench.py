"""The frame build in the web page beside the native one: opens
build-web/site/?bench in headless Chromium (served on 127.0.0.1) and prints the
page's figures, then runs build/frame_bench for the same sizes and settings;
last, the running page's time per frame with the copy into the canvas.

    python3 bench/page_bench.py [build-web/site [build]]
"""

import os
import re
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
from browser import Chromium, static_server  # noqa: E402

web_dir = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
native_dir = sys.argv[2] if len(sys.argv) > 2 else "build"

with static_server(web_dir) as url:
    browser = Chromium(640, 480)
    try:
        browser.open(url + "/?bench")
        page = browser.wait_for("window.vemuBench", timeout=120)
    finally:
        browser.close()

# The running page at 1920x1080: the time in the core's turns (the frame
# built, its rectangles copied into the canvas) per frame, over 5 s.
with static_server(web_dir) as url:
    browser = Chromium(1920, 1080)
    try:
        browser.open(url + "/?run&drops=200&fineness=40&brightness=255")
        time.sleep(2)
        f0, b0 = browser.evaluate("[vemuPage.frames(), vemuPage.busyMs()]")
        time.sleep(5)
        f1, b1 = browser.evaluate("[vemuPage.frames(), vemuPage.busyMs()]")
    finally:
        browser.close()
running = (b1 - b0) / (f1 - f0)

native = {}
out = subprocess.run(
    [os.path.join(native_dir, "frame_bench"), "--benchmark_filter=changed_areas/.*/drops:200/fineness:40/brightness:255",
     "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
    capture_output=True, text=True, check=True).stdout
for line in out.splitlines():
    m = re.match(r"changed_areas/w:(\d+)/h:(\d+)/\S+_median\s+([\d.]+) us", line)
    if m:
        native[(int(m[1]), int(m[2]))] = float(m[3]) / 1000

print(f"{'frame build 200/40/255':<24} {'page':>10} {'native':>10} {'ratio':>6}")
for r in page:
    size = (r["width"], r["height"])
    n = native.get(size)
    ratio = f"{r['ms'] / n:.2f}" if n else "-"
    print(f"{r['width']}x{r['height']:<15} {r['ms']:>8.3f} ms {n or 0:>7.3f} ms {ratio:>6}")
print(f"running page 1920x1080, frame built and copied: {running:.3f} ms "
      f"({f1 - f0} frames in 5 s)")
