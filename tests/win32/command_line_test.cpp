#include "app/win32/command_line.h"

#include <gtest/gtest.h>

#include <string_view>

#include "app/mode.h"
#include "settings/win32/text.h"

namespace {

struct Case {
  const wchar_t* command_line;
  const wchar_t* argument_text;
};

// The screen-saver facility quotes the path, which may hold blanks; a user
// typing the command may not quote it. Only the one blank after the name goes.
constexpr Case kCases[] = {
    {L"\"C:\\Program Files\\Vemu\\vemu.scr\" /s", L"/s"},
    {L"\"C:\\Program Files\\Vemu\\vemu.scr\" /c:1234", L"/c:1234"},
    {L"\"C:\\Program Files\\Vemu\\vemu.scr\" /p 1234", L"/p 1234"},
    {L"\"C:\\Program Files\\Vemu\\vemu.scr\"", L""},
    {L"\"C:\\x y\\vemu.scr\"/c", L"/c"},
    {L"C:\\Windows\\vemu.scr /S", L"/S"},
    {L"vemu.scr", L""},
    {L"vemu.scr ", L""},
    {L"vemu.scr\t/c", L"/c"},
    {L"vemu.scr  /c", L" /c"},
    {L"\"vemu.scr", L""},
    {L"", L""},
};

TEST(ArgumentText, DropsTheProgramNameAndOneBlank) {
  for (const Case& c : kCases) {
    EXPECT_EQ(vemu::argument_text_of(c.command_line), std::wstring_view(c.argument_text))
        << vemu::narrow(c.command_line);
  }
}

TEST(ArgumentText, SwitchesAfterAQuotedPathSelectTheirModes) {
  const auto mode = [](const wchar_t* line) {
    return vemu::mode_of(vemu::narrow(vemu::argument_text_of(line)));
  };
  EXPECT_EQ(mode(L"\"C:\\a b\\vemu.scr\" /c:5"), vemu::Mode::configure);
  EXPECT_EQ(mode(L"\"C:\\a b\\vemu.scr\" /P 7"), vemu::Mode::preview);
  EXPECT_EQ(mode(L"\"C:\\a b\\vemu.scr\" /s"), vemu::Mode::saver);
  EXPECT_EQ(mode(L"\"C:\\a b\\vemu.scr\""), vemu::Mode::saver);
  // A blank too many hides the switch, as the first-two-characters rule says.
  EXPECT_EQ(mode(L"vemu.scr  /c"), vemu::Mode::saver);
}

}  // namespace
