// The web page's start-up. The page script (page.js) owns the browser's side:
// the canvas, the timer, input, full screen and the overlay; it creates one
// Page and calls the functions below. Everything the desktop savers decide
// (the settings and their store rules, the values given for one run, the
// scene, the tick buckets, the changed rectangles, the dialog) is decided
// here by the same core.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/printable.h"
#include "app/start_saver.h"
#include "app/web/page_bench.h"
#include "scene/frame_loop.h"
#include "scene/system_tick.h"
#include "settings/overrides.h"
#include "settings/settings.h"
#include "settings/web/form2.h"
#include "settings/web/local_storage_store.h"
#include "window/web/canvas_view.h"

namespace {

// The page script's hook for the end of the dialog (Set, Cancel, the close
// box, a failed save): it hides the form.
// clang-format off
EM_JS(void, vemu_form_closed, (int status), { Module.vemuFormClosed(status); });
// clang-format on

// The saver's state in one page: made by vemu_page_new, owned by the script.
struct Page {
  vemu::LocalStorageStore store;
  vemu::CanvasView view;
  // The browser's monotonic clock (performance.now): milliseconds since the
  // page was opened, in the saver's signed 32-bit tick.
  vemu::SystemTickSource clock;
  vemu::SettingOverrides given;
  // Which of the address's words have been seen so far.
  enum class Word { not_given, given, given_twice };
  std::array<Word, vemu::kSettingCount> words{};
  std::optional<vemu::SaverStart> saver;
  std::optional<vemu::FramePacer> pacer;
  double frames = 0;
  vemu::Form2 form{store, [](int status) { vemu_form_closed(status); }};
  std::string message;
};

void build_frame(Page& page) {
  page.saver->frame(page.view.surface(), page.view.measures());
  page.frames += 1;
  page.view.present();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE Page* vemu_page_new() {
  return new Page;
}

// The canvas's size in device pixels.
EMSCRIPTEN_KEEPALIVE void vemu_resize(Page* page, int width, int height) {
  page->view.resize(width, height);
}

// A value given in the page's address for this load (?run&drops=120...):
// the same words, limits and rules as the desktop options. The page hands
// each word and value over as UTF-8 with its length, in memory it allocated:
// a value may be megabytes long, and may hold a NUL, which makes it no
// number rather than ending it. A word that names no setting is left alone;
// a refused value, or a word given twice (whatever its values), keeps the
// stored one. Returns the reason for a refusal, cut as the desktop's
// messages are, or "".
EMSCRIPTEN_KEEPALIVE const char* vemu_give(Page* page, const char* name, int name_length,
                                           const char* value, int value_length) {
  page->message.clear();
  const std::string_view word(name, static_cast<std::size_t>(name_length));
  const std::optional<vemu::Setting> setting = vemu::setting_named(word);
  if (!setting) return "";
  Page::Word& seen = page->words[vemu::index_of(*setting)];
  if (seen == Page::Word::given_twice) return "";
  if (seen == Page::Word::given) {
    seen = Page::Word::given_twice;
    page->given[*setting].reset();
    page->message = std::string(word) + ": given twice; the stored value is used";
    return page->message.c_str();
  }
  seen = Page::Word::given;
  const vemu::OverrideValue got = vemu::parse_override(
      *setting, std::string_view(value, static_cast<std::size_t>(value_length)));
  if (got.value) {
    page->given[*setting] = got.value;
  } else {
    page->message =
        vemu::printable(std::string(word) + ": " + got.error, 200) + "; the stored value is used";
  }
  return page->message.c_str();
}

// Starts the saver: the settings are read afresh, the scene prepared from
// its first frame on (the saver is never seeded, so every start shows the
// same frames), and the first frame drawn and shown at once.
EMSCRIPTEN_KEEPALIVE void vemu_start(Page* page) {
  page->saver.emplace(page->store, page->given);
  page->pacer.emplace(page->clock);
  page->frames = 0;
  page->view.mark_all_changed();
  build_frame(*page);
}

// One turn of the frame loop, after the page has shown the last frame and
// handled its events: builds and shows the next frame when its tick bucket
// has begun and returns 0 (call again once the browser has had its turn),
// or returns the milliseconds to sleep before asking again.
EMSCRIPTEN_KEEPALIVE int vemu_turn(Page* page) {
  if (!page->saver) return -1;
  const int ms = page->pacer->ms_to_wait();
  if (ms != 0) return ms;
  build_frame(*page);
  return 0;
}

EMSCRIPTEN_KEEPALIVE void vemu_stop(Page* page) {
  page->pacer.reset();
  page->saver.reset();
}

// Frames built since the start: the k of vemu-render --frames k.
EMSCRIPTEN_KEEPALIVE double vemu_frames(Page* page) {
  return page->frames;
}

EMSCRIPTEN_KEEPALIVE void vemu_form_open(Page* page) {
  page->form.show();
}

// The form's event and control kind numbers, by name (Form2::numbers()).
EMSCRIPTEN_KEEPALIVE const char* vemu_form_numbers() {
  return vemu::Form2::numbers().c_str();
}

// An event of the form's elements, numbered as vemu_form_numbers() says.
EMSCRIPTEN_KEEPALIVE void vemu_form_event(Page* page, int event, int which) {
  page->form.handle(event, which);
}

// The frame build's cost in milliseconds at a size, with every setting at
// its upper limit (the most drawing; 200/40/255 in the measurements).
EMSCRIPTEN_KEEPALIVE double vemu_bench(int width, int height, int frames) {
  vemu::SceneParams most;
  for (vemu::Setting s : vemu::kSettings) most[s] = vemu::rule_of(s).upper;
  return vemu::frame_build_ms(width, height, most, frames);
}

}  // extern "C"
