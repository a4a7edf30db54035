// The browser's side of the page: canvas, timer, input, full screen, the
// start overlay, the address's words, the benchmark and the service worker
// that keeps the page for offline use. Every rule comes from the WebAssembly
// core (vemu.js); this script only wires the browser to it.
//
// Address words: ?run starts at once without the overlay; drops=, fineness=
// and brightness= give values for this load (the desktop options' rules, a
// word at most once; a refused one is named on the page and in the console,
// and the stored value is used); ?bench measures the frame build instead of
// running.
"use strict";

// After one visit the page opens with the server gone (sw.js keeps its
// files). Not where the browser offers no service workers (a file:// page,
// an address that is not secure): the page works as before there.
if ("serviceWorker" in navigator) {
  navigator.serviceWorker.register("sw.js").catch((e) => {
    console.warn("vemu: the page is not kept for offline use: " + e);
  });
}

(async () => {
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById("vemu");
  const overlay = document.getElementById("vemu-overlay");
  const form = document.getElementById("vemu-form");
  const startButton = document.getElementById("vemu-start");
  const settingsButton = document.getElementById("vemu-settings");
  const notice = document.getElementById("vemu-notice");
  const context = canvas.getContext("2d", { alpha: false });

  const hooks = {
    vemuContext: context,
    vemuFormEvent: (event, which) => vemu._vemu_form_event(page, event, which),
    // The dialog ended: Set, Cancel or the close box close the form; after a
    // failed save it stays open with the reason shown.
    vemuFormClosed: (status) => {
      if (status !== 0) return;
      form.hidden = true;
      settingsButton.hidden = false;
      // The focus leaves the hidden form for the start, so Enter starts.
      startButton.focus();
    },
  };
  // The module's WebAssembly is this build's, named as index.html names it.
  const wasm = document.getElementById("vemu-wasm").href;
  hooks.locateFile = (path) => (path.endsWith(".wasm") ? wasm : path);
  // index.html has said so already where the module's script did not load.
  if (typeof createVemu !== "function") return;
  let vemu;
  try {
    vemu = await createVemu(hooks);
  } catch (e) {
    vemuLoadFailed(wasm);
    return;
  }
  try { sessionStorage.removeItem("vemu-retried"); } catch (e) {}
  // The form's event and control kind numbers, by name, as the core counts
  // them ({event: {clicked: 2, ...}, kind: {button: 3, ...}}): asked once,
  // so that the form's elements report in the core's own numbers.
  vemu.vemuForm = JSON.parse(vemu.ccall("vemu_form_numbers", "string", [], []));
  const page = vemu._vemu_page_new();

  let running = false;
  let timer = 0;
  let enteredFullscreen = false;
  let armed = false;  // the pointer went down on the overlay, not on the saver

  // A refused address word, on the page for a few seconds and in the console.
  function say(message) {
    console.error("vemu: " + message);
    const line = document.createElement("div");
    line.textContent = message;
    notice.appendChild(line);
    notice.hidden = false;
    setTimeout(() => {
      line.remove();
      notice.hidden = !notice.firstChild;
    }, 5000);
  }

  // A text as UTF-8 in the module's heap, with its length: an address value
  // may be megabytes long (too much for the module's stack, where ccall
  // would put it) and may hold a NUL, which must not end it early.
  function heapText(text) {
    const length = vemu.lengthBytesUTF8(text);
    const at = vemu._malloc(length + 1);
    vemu.stringToUTF8(text, at, length + 1);
    return [at, length];
  }
  for (const [name, value] of query) {
    const [nameAt, nameLength] = heapText(name);
    const [valueAt, valueLength] = heapText(value);
    const refusal =
        vemu.UTF8ToString(vemu._vemu_give(page, nameAt, nameLength, valueAt, valueLength));
    vemu._free(nameAt);
    vemu._free(valueAt);
    if (refusal) say(refusal);
  }

  // The canvas in device pixels, the whole window.
  function resizeCanvas(width, height) {
    width = Math.max(1, width);
    height = Math.max(1, height);
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    vemu._vemu_resize(page, width, height);
  }
  function fitCanvas() {
    resizeCanvas(Math.round(window.innerWidth * window.devicePixelRatio),
                 Math.round(window.innerHeight * window.devicePixelRatio));
  }
  fitCanvas();
  // Where the browser tells the canvas's exact size in device pixels (at a
  // ratio such as 1.25 the CSS size times the ratio is not a whole number),
  // that size is taken; otherwise the window's size times the ratio.
  let exact = false;
  try {
    new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].devicePixelContentBoxSize;
      if (!box || !box[0]) return;
      exact = true;
      resizeCanvas(box[0].inlineSize, box[0].blockSize);
    }).observe(canvas, { box: "device-pixel-content-box" });
  } catch (e) {
    exact = false;
  }
  window.addEventListener("resize", () => { if (!exact) fitCanvas(); });

  // The frame loop's turns: the core says when the next frame is due and
  // the page sleeps in a timer until then; after each frame the browser has
  // its turn (shows the frame, delivers input) before the core is asked again.
  let busyMs = 0;  // spent in the core's turns: frames built and copied
  function turn() {
    timer = 0;
    if (!running || document.hidden) return;
    const began = performance.now();
    const ms = vemu._vemu_turn(page);
    busyMs += performance.now() - began;
    timer = setTimeout(turn, ms);
  }
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      clearTimeout(timer);
      timer = 0;
    } else if (running && !timer) {
      timer = setTimeout(turn, 0);
    }
  });

  function start(fullscreen) {
    if (running) return;
    overlay.hidden = true;
    running = true;
    document.documentElement.classList.add("vemu-running");
    enteredFullscreen = false;
    if (fullscreen && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(
          () => { enteredFullscreen = running; }, () => {});
    }
    fitCanvas();
    vemu._vemu_start(page);
    timer = setTimeout(turn, 0);
  }

  // The overlay at the page's start, and again after a run: the form as the
  // user left it (its values still pending until Set, Cancel or the close
  // box), or opened afresh the first time. The focus goes to the start, so
  // that Enter and Space do what the overlay says; Tab leads into the form.
  let formOpened = false;
  function openForm() {
    form.hidden = false;
    settingsButton.hidden = true;
    formOpened = true;
    vemu._vemu_form_open(page);
  }
  function showOverlay() {
    overlay.hidden = false;
    if (!formOpened) openForm();
    startButton.focus();
  }

  function end() {
    if (!running) return;
    running = false;
    document.documentElement.classList.remove("vemu-running");
    clearTimeout(timer);
    timer = 0;
    vemu._vemu_stop(page);
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    showOverlay();
  }

  // A key or a pointer press (a mouse button, a touch, a pen) ends the run;
  // moving the mouse does not. A key held since before the start (Enter,
  // say) repeats: that is no new press.
  let pressEnded = false;  // the press in progress ended a run
  document.addEventListener("keydown", (e) => {
    pressEnded = false;
    if (!running || e.repeat) return;
    e.preventDefault();
    end();
  });
  document.addEventListener("pointerdown", (e) => {
    pressEnded = running;
    if (!running) return;
    e.preventDefault();
    end();
  });
  // The click that follows the press which ended a run (a tap's comes after
  // the finger is lifted, on whatever the overlay shows there now) is part of
  // that press: it starts nothing.
  document.addEventListener("click", (e) => {
    if (!pressEnded) return;
    pressEnded = false;
    e.preventDefault();
    e.stopPropagation();
  }, true);
  // Leaving full screen (the browser keeps Escape for that) ends it too.
  document.addEventListener("fullscreenchange", () => {
    if (running && enteredFullscreen && !document.fullscreenElement) end();
  });

  overlay.addEventListener("pointerdown", (e) => {
    armed = !form.contains(e.target) && e.target !== settingsButton;
  });
  overlay.addEventListener("click", (e) => {
    // A click anywhere on the overlay but the form starts; so does the start
    // button pressed from the keyboard (a click with no pointer press).
    if (armed || e.target.closest("#vemu-start")) start(true);
    armed = false;
  });
  // Enter or Space on the overlay (the start button, or no control at all)
  // starts too; in the form and on the settings button they are the
  // controls' own.
  document.addEventListener("keydown", (e) => {
    // (A key that has just ended a run is no start.)
    if (running || overlay.hidden || e.repeat || e.defaultPrevented) return;
    if (e.key !== "Enter" && e.key !== " ") return;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (form.contains(e.target) || e.target === settingsButton) return;
    e.preventDefault();
    start(true);
  });
  settingsButton.addEventListener("click", openForm);

  async function bench() {
    const out = document.getElementById("vemu-bench");
    out.hidden = false;
    const results = [];
    for (const [width, height] of [[1920, 1080], [3840, 2160]]) {
      // Let the page paint what is there so far.
      await new Promise((resolve) => setTimeout(resolve, 0));
      // Every setting at its upper limit: the most drawing there can be.
      const ms = vemu._vemu_bench(width, height, 200);
      results.push({ width, height, ms });
      const line = `frame build ${width}x${height}, settings at their upper limits: ${ms.toFixed(3)} ms`;
      out.textContent += line + "\n";
      console.log("vemu: " + line);
    }
    window.vemuBench = results;
  }

  // What the tests read back.
  window.vemuPage = {
    frames: () => vemu._vemu_frames(page),
    busyMs: () => busyMs,
    running: () => running,
  };

  if (query.has("bench")) {
    await bench();
  } else if (query.has("run")) {
    start(false);
  } else {
    showOverlay();
  }
  window.vemuPage.ready = true;
})();
