#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "settings/dialog.h"
#include "settings/settings.h"

namespace vemu::fakes {

// The controls of a dialog, in memory, behaving as both shells' real ones do:
// a scroll bar reports a change of its value (and only a real change), a text
// box reports a change of its text. Counts the reports, so a test can see the
// exchange between a bar and its box come to rest.
class FakeDialogWidgets final : public DialogWidgets {
 public:
  // The dialog whose handlers the controls' reports reach.
  void attach(Dialog& dialog) { m_dialog = &dialog; }

  int scroll_value(Setting s) const override { return m_bars[index_of(s)]; }
  void set_scroll_value(Setting s, int value) override {
    if (m_bars[index_of(s)] == value) return;
    m_bars[index_of(s)] = value;
    ++bar_changes;
    if (m_dialog) m_dialog->scroll_changed(s);
  }
  std::string text(Setting s) const override { return m_texts[index_of(s)]; }
  void set_text(Setting s, std::string_view text) override {
    if (m_texts[index_of(s)] == text) return;
    m_texts[index_of(s)] = std::string(text);
    ++text_changes;
    if (m_dialog) m_dialog->text_changed(s);
  }
  std::string decimal_point() const override { return decimal; }
  void report_save_failure(std::string_view reason) override { failures.emplace_back(reason); }

  // What the shells' controls hold before the load: the defaults.
  std::array<int, kSettingCount> m_bars = [] {
    std::array<int, kSettingCount> bars{};
    for (Setting s : kSettings) bars[index_of(s)] = rule_of(s).fallback;
    return bars;
  }();
  std::array<std::string, kSettingCount> m_texts = [] {
    std::array<std::string, kSettingCount> texts;
    for (Setting s : kSettings) texts[index_of(s)] = std::to_string(rule_of(s).fallback);
    return texts;
  }();
  // The locale's decimal separator as the shell would report it.
  const char* decimal = ".";
  std::vector<std::string> failures;
  int bar_changes = 0;
  int text_changes = 0;

 private:
  Dialog* m_dialog = nullptr;
};

}  // namespace vemu::fakes
