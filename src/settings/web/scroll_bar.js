// The dialog's horizontal scroll bars on the page, behaving as the desktop's:
// an arrow button at each end steps by 1; a press on the track steps by the
// large change toward the press and, held, goes on stepping until the thumb
// reaches the pointer; the thumb, dragged, sets the value where it is let go
// (not during the drag). With the focus: Right and Down step by 1 toward the
// maximum, Left and Up toward the minimum, Page Down and Page Up by the large
// change, Home and End go to the limits. `changed` is called only when the
// value really changes by the user's hand; setting `value` from the program
// reports nothing (the dialog's rules report that change themselves).
//
// Screen readers see a slider (role, limits, value) named by its label; the
// arrows, track and thumb are its drawing.
//
// This file is part of the page's module (emscripten's --pre-js), so the
// form's own JavaScript in form2.cpp can call it.

// Held down, an arrow or the track repeats its step after this delay and
// then at this interval, as the desktop's scroll bars do.
const vemuScrollFirstRepeatMs = 500;
const vemuScrollRepeatMs = 50;

function vemuScrollBar(el, lower, upper, largeChange, changed) {
  let value = lower;
  el.setAttribute("role", "slider");
  el.setAttribute("aria-orientation", "horizontal");
  el.setAttribute("aria-valuemin", String(lower));
  el.setAttribute("aria-valuemax", String(upper));
  el.tabIndex = 0;

  const part = (name) => {
    const p = document.createElement("div");
    p.className = "vemu-scroll-" + name;
    p.setAttribute("aria-hidden", "true");
    return p;
  };
  const left = part("left");
  const track = part("track");
  const thumb = part("thumb");
  const right = part("right");
  track.appendChild(thumb);
  el.append(left, track, right);

  // The arrows and the thumb are squares of the bar's height.
  const side = () => el.clientHeight;
  const travel = () => Math.max(0, track.clientWidth - side());
  const thumbAt = (v) => upper > lower ? (v - lower) / (upper - lower) * travel() : 0;
  function place(x) {
    thumb.style.width = side() + "px";
    thumb.style.left = x + "px";
  }
  function show() {
    el.setAttribute("aria-valuenow", String(value));
    place(thumbAt(value));
  }
  const clamp = (v) => Math.min(upper, Math.max(lower, v));

  Object.defineProperty(el, "value", {
    get: () => value,
    set: (v) => {
      const n = Math.round(Number(v));
      value = clamp(Number.isFinite(n) ? n : lower);
      show();
    },
  });
  Object.defineProperty(el, "min", { get: () => lower });
  Object.defineProperty(el, "max", { get: () => upper });

  // A step by the user: reported only when the value moves.
  function moveTo(v) {
    v = clamp(v);
    if (v === value) return;
    value = v;
    show();
    changed();
  }

  el.addEventListener("keydown", (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const steps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1,
                    PageDown: largeChange, PageUp: -largeChange };
    if (e.key in steps) {
      moveTo(value + steps[e.key]);
    } else if (e.key === "Home") {
      moveTo(lower);
    } else if (e.key === "End") {
      moveTo(upper);
    } else {
      return;
    }
    e.preventDefault();
  });

  // The pointer's press: which part, and for a held arrow or track the
  // repeating step; for the thumb, the drag.
  let timer = 0;
  let pointerX = 0;
  let drag = null;  // {grab: where on the thumb it was taken}
  let held = null;  // {step, inside(): whether the step still applies}
  const trackX = (clientX) => clientX - track.getBoundingClientRect().left;
  const over = (p) => {
    const r = p.getBoundingClientRect();
    return pointerX >= r.left && pointerX < r.right;
  };
  function stop() {
    clearTimeout(timer);
    timer = 0;
    held = null;
    if (drag) {
      drag = null;
      show();
    }
  }
  function repeat() {
    if (!held) return;
    if (held.inside()) moveTo(value + held.step);
    timer = setTimeout(repeat, vemuScrollRepeatMs);
  }

  el.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    el.focus();
    stop();
    pointerX = e.clientX;
    el.setPointerCapture(e.pointerId);
    if (over(left)) {
      held = { step: -1, inside: () => over(left) };
    } else if (over(right)) {
      held = { step: 1, inside: () => over(right) };
    } else {
      const x = trackX(e.clientX);
      const at = thumbAt(value);
      if (x >= at && x < at + side()) {
        drag = { grab: x - at };
        return;
      }
      // Toward the press, until the thumb is under the pointer.
      const step = x < at ? -largeChange : largeChange;
      const inside = () => {
        const px = trackX(pointerX);
        const t = thumbAt(value);
        return step < 0 ? px < t : px >= t + side();
      };
      held = { step, inside };
    }
    moveTo(value + held.step);
    timer = setTimeout(repeat, vemuScrollFirstRepeatMs);
  });
  el.addEventListener("pointermove", (e) => {
    pointerX = e.clientX;
    if (drag) place(Math.min(travel(), Math.max(0, trackX(e.clientX) - drag.grab)));
  });
  el.addEventListener("pointerup", (e) => {
    if (drag) {
      const x = Math.min(travel(), Math.max(0, trackX(e.clientX) - drag.grab));
      const v = travel() > 0 ? lower + Math.round(x / travel() * (upper - lower)) : value;
      drag = null;
      show();
      moveTo(v);
    }
    stop();
  });
  el.addEventListener("pointercancel", stop);
  el.addEventListener("lostpointercapture", stop);
  // The form is laid out once it is shown: the thumb is placed then.
  new ResizeObserver(show).observe(track);
  show();
}
