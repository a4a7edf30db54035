#include "settings/web/form2.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "settings/dialog_rules.h"

namespace {

// Twips are 1/1440 inch; CSS pixels are 1/96.
constexpr double kCssDotsPerInch = 96;

// Creates the form's frame once: a box of the client area's size under a
// caption bar with the close box, inside the element #vemu-form, which is a
// dialog named by the caption. The close box stays out of the tab order, as
// the desktop's does; its name is Japanese as the rest of the dialog.
// clang-format off
EM_JS(bool, vemu_form_begin, (const char* caption, int width, int height), {
  const host = document.getElementById("vemu-form");
  if (host.dataset.built) return false;
  host.dataset.built = "1";
  host.setAttribute("role", "dialog");
  host.setAttribute("aria-labelledby", "vemu-caption");
  const bar = document.createElement("div");
  bar.className = "vemu-caption";
  const title = document.createElement("span");
  title.id = "vemu-caption";
  title.textContent = UTF8ToString(caption);
  const close = document.createElement("button");
  close.id = "vemu-close";
  close.className = "vemu-close";
  close.type = "button";
  close.tabIndex = -1;
  close.title = "\u9589\u3058\u308b";  // 閉じる
  close.setAttribute("aria-label", close.title);
  close.textContent = "\u00d7";
  close.addEventListener("click", () => Module.vemuFormEvent(Module.vemuForm.event.close_box, 0));
  bar.append(title, close);
  const client = document.createElement("div");
  client.id = "vemu-client";
  client.className = "vemu-client";
  client.style.width = width + "px";
  client.style.height = height + "px";
  const status = document.createElement("div");
  status.id = "vemu-form-status";
  status.className = "vemu-form-status";
  status.setAttribute("role", "status");
  host.append(bar, client, status);
  return true;
});

// One control of the dialog table, placed in pixels. `kind` and the events
// are numbered as Form2::numbers() says; `row` is the control's row in the
// table, which a click reports. `label` is the label that names a scroll bar
// or a text box, `labels` the text box a label names (a label names the
// controls of its setting's row), or "".
EM_JS(void, vemu_form_control,
      (int kind, const char* name, int left, int top, int width, int height, const char* caption,
       int setting, int lower, int upper, int large_change, bool align_right, int row,
       const char* label, const char* labels), {
  const kinds = Module.vemuForm.kind;
  const events = Module.vemuForm.event;
  const names = UTF8ToString(labels);
  const is_label = kind == kinds.label;
  const scroll = kind == kinds.scroll_bar;
  const text = kind == kinds.text_box;
  const button = kind == kinds.button;
  const el = document.createElement(is_label ? (names ? "label" : "div")
                                    : button ? "button" : scroll ? "div" : "input");
  el.id = "vemu-" + UTF8ToString(name);
  el.className = "vemu-" + (is_label ? "label" : scroll ? "scroll" : text ? "text" : "button");
  Object.assign(el.style, {left: left + "px", top: top + "px", width: width + "px",
                           height: height + "px"});
  if (is_label || button) el.textContent = UTF8ToString(caption);
  if (is_label && names) el.htmlFor = "vemu-" + names;
  if (scroll) {
    el.setAttribute("aria-labelledby", "vemu-" + UTF8ToString(label));
    vemuScrollBar(el, lower, upper, large_change,
                  () => Module.vemuFormEvent(events.scroll_changed, setting));
  }
  if (text) {
    el.type = "text";
    el.style.textAlign = align_right ? "right" : "left";
    el.addEventListener("input", () => Module.vemuFormEvent(events.text_changed, setting));
  }
  if (button) {
    el.type = "button";
    el.addEventListener("click", () => Module.vemuFormEvent(events.clicked, row));
  }
  document.getElementById("vemu-client").appendChild(el);
});

// The focus, on a control of the table.
EM_JS(void, vemu_form_focus, (const char* name), {
  const el = document.getElementById("vemu-" + UTF8ToString(name));
  if (el) el.focus();
});

EM_JS(void, vemu_form_status, (const char* text), {
  const status = document.getElementById("vemu-form-status");
  if (status) status.textContent = UTF8ToString(text);
});

EM_JS(int, vemu_range_value, (const char* name),
      { return Number(document.getElementById("vemu-" + UTF8ToString(name)).value); });

EM_JS(void, vemu_set_range_value, (const char* name, int value),
      { document.getElementById("vemu-" + UTF8ToString(name)).value = value; });

EM_JS(char*, vemu_input_text, (const char* name), {
  const text = document.getElementById("vemu-" + UTF8ToString(name)).value;
  const bytes = lengthBytesUTF8(text) + 1;
  const out = _malloc(bytes);
  stringToUTF8(text, out, bytes);
  return out;
});

EM_JS(void, vemu_set_input_text, (const char* name, const char* text),
      { document.getElementById("vemu-" + UTF8ToString(name)).value = UTF8ToString(text); });

// The decimal separator of the browser's language.
EM_JS(char*, vemu_locale_decimal_point, (), {
  let point = ".";
  try {
    const part = new Intl.NumberFormat().formatToParts(1.5).find((p) => p.type == "decimal");
    if (part) point = part.value;
  } catch (e) {
  }
  const bytes = lengthBytesUTF8(point) + 1;
  const out = _malloc(bytes);
  stringToUTF8(point, out, bytes);
  return out;
});
// clang-format on

std::string take_text(char* text) {
  const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  return owned ? std::string(owned.get()) : std::string();
}

// The element names of a setting's row, from the dialog table.
std::string control_name(vemu::ControlKind kind, vemu::Setting s) {
  for (const vemu::DialogControl& c : vemu::kDialogControls) {
    if (c.kind == kind && c.setting == s) return std::string(c.name);
  }
  return {};
}

std::string_view name_of(vemu::Form2::Event event) {
  using Event = vemu::Form2::Event;
  switch (event) {
    case Event::scroll_changed:
      return "scroll_changed";
    case Event::text_changed:
      return "text_changed";
    case Event::clicked:
      return "clicked";
    case Event::close_box:
      return "close_box";
  }
  return {};
}

// The label that names a setting's row, as the dialog table says; it names
// the row's scroll bar and text box.
std::string_view row_label(vemu::Setting s) {
  for (const vemu::DialogControl& c : vemu::kDialogControls) {
    if (c.kind == vemu::ControlKind::label && c.names_row == s) return c.name;
  }
  return {};
}

std::string_view name_of(vemu::ControlKind kind) {
  using vemu::ControlKind;
  switch (kind) {
    case ControlKind::label:
      return "label";
    case ControlKind::scroll_bar:
      return "scroll_bar";
    case ControlKind::text_box:
      return "text_box";
    case ControlKind::button:
      return "button";
  }
  return {};
}

// {"a": 0, "b": 1, ...} for the values of E up to `last`, by name.
template <class E>
std::string json_numbers(E last) {
  std::string out = "{";
  for (int i = 0; i <= static_cast<int>(last); ++i) {
    if (i != 0) out += ", ";
    out += "\"" + std::string(name_of(static_cast<E>(i))) + "\": " + std::to_string(i);
  }
  return out + "}";
}

}  // namespace

namespace vemu {

Form2::Form2(SettingsStore& store, EndProgram closed)
    : m_closed(std::move(closed)), m_dialog(store, *this, m_closed) {}

void Form2::show() {
  auto px = [](int twips) { return twips_to_pixels(twips, kCssDotsPerInch); };
  if (vemu_form_begin(std::string(kDialogCaption).c_str(), px(kDialogClientWidth),
                      px(kDialogClientHeight))) {
    for (const DialogControl& c : kDialogControls) {
      const SettingRule& rule = rule_of(c.setting);
      const bool row_control = c.kind == ControlKind::scroll_bar || c.kind == ControlKind::text_box;
      std::string labels;
      if (c.kind == ControlKind::label && c.names_row)
        labels = control_name(ControlKind::text_box, *c.names_row);
      vemu_form_control(
          static_cast<int>(c.kind), std::string(c.name).c_str(), px(c.rect.left), px(c.rect.top),
          px(c.rect.width), px(c.rect.height), std::string(c.caption).c_str(),
          static_cast<int>(index_of(c.setting)), rule.lower, rule.upper, c.large_change,
          c.align == TextAlign::right, static_cast<int>(&c - kDialogControls.data()),
          row_control ? std::string(row_label(c.setting)).c_str() : "", labels.c_str());
    }
  }
  // Every opening is a fresh Form2: the table's first values until the load
  // moves them (the load reports only the scroll bars whose value really
  // changes, so a text left from an earlier opening would otherwise stay).
  for (Setting s : kSettings) {
    vemu_set_range_value(control_name(ControlKind::scroll_bar, s).c_str(), rule_of(s).fallback);
    vemu_set_input_text(control_name(ControlKind::text_box, s).c_str(),
                        std::to_string(rule_of(s).fallback).c_str());
  }
  vemu_form_status("");
  m_dialog.load();
  // The focus starts on the first control that takes it: HScroll1.
  for (const DialogControl& c : kDialogControls) {
    if (c.kind != ControlKind::label) {
      vemu_form_focus(std::string(c.name).c_str());
      break;
    }
  }
}

const std::string& Form2::numbers() {
  static const std::string numbers = "{\"event\": " + json_numbers(Event::close_box) +
                                     ", \"kind\": " + json_numbers(ControlKind::button) + "}";
  return numbers;
}

void Form2::handle(int event_number, int which) {
  if (event_number < 0 || event_number > static_cast<int>(Event::close_box) || which < 0) return;
  const auto event = static_cast<Event>(event_number);
  const auto index = static_cast<std::size_t>(which);
  const bool names_setting = index < kSettings.size();
  const Setting setting = names_setting ? kSettings[index] : Setting{};
  switch (event) {
    case Event::scroll_changed:
      if (names_setting) m_dialog.scroll_changed(setting);
      break;
    case Event::text_changed:
      if (names_setting) m_dialog.text_changed(setting);
      break;
    case Event::clicked:
      if (index < kDialogControls.size()) m_dialog.clicked(kDialogControls[index].action);
      break;
    case Event::close_box:
      // The window closes once the loaded values are stored.
      if (m_dialog.close_box()) m_closed(0);
      break;
  }
}

int Form2::scroll_value(Setting s) const {
  return vemu_range_value(control_name(ControlKind::scroll_bar, s).c_str());
}

void Form2::set_scroll_value(Setting s, int value) {
  if (scroll_value(s) == value) return;
  vemu_set_range_value(control_name(ControlKind::scroll_bar, s).c_str(), value);
  m_dialog.scroll_changed(s);
}

std::string Form2::text(Setting s) const {
  return take_text(vemu_input_text(control_name(ControlKind::text_box, s).c_str()));
}

void Form2::set_text(Setting s, std::string_view text) {
  vemu_set_input_text(control_name(ControlKind::text_box, s).c_str(), std::string(text).c_str());
  m_dialog.text_changed(s);
}

std::string Form2::decimal_point() const {
  return take_text(vemu_locale_decimal_point());
}

void Form2::report_save_failure(std::string_view reason) {
  vemu_form_status(std::string(reason).c_str());
}

}  // namespace vemu
