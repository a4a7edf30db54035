#include "app/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PrintableCase {
  const char* name;
  std::string text;
  // Counts bytes of the text, not characters, and the dots come on top: "abcdefg" with 5 gives
  // "abcde...", eight bytes long.
  std::size_t max_shown;
  std::string shown;
};

class PrintableTest : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, ShowsOneLineOfAtMostTheFirstBytes) {
  EXPECT_EQ(vemu::printable(GetParam().text, GetParam().max_shown), GetParam().shown);
}

// "aあい" is 1 + 3 + 3 bytes: limit 3 falls inside あ and goes back to "a", limit 4 ends just behind
// it.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTest,
    testing::Values(PrintableCase{"ShortTextAsItIs", "abc", 5, "abc"},
                    PrintableCase{"ExactlyTheLimit", "abcde", 5, "abcde"},
                    PrintableCase{"LongerIsCut", "abcdefg", 5, "abcde..."},
                    PrintableCase{"ControlCharacters", std::string("a\nb\0c\x7f", 6), 10, "a?b?c?"},
                    // あ is three bytes: a cut after its first or second byte drops it.
                    PrintableCase{"CutBeforeASplitCharacter", "aあい", 2, "a..."},
                    PrintableCase{"CutBeforeASplitCharacterLate", "aあい", 3, "a..."},
                    PrintableCase{"CutAfterAWholeCharacter", "aあい", 4, "aあ..."},
                    PrintableCase{"FourByteCharacter", "😀😀", 7, "😀..."},
                    PrintableCase{"StrayContinuationBytesAtTheStart", "\x80\x80\x80x", 2, "..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct ErrorLineCase {
  const char* name;
  std::string message;
  std::string line;
};

class ErrorLineTest : public testing::TestWithParam<ErrorLineCase> {};

// The start (the option) and the end (why) of a refusal stay, whatever the
// value between them.
TEST_P(ErrorLineTest, ShowsTheStartAndTheEndOfALongMessageOnOneLine) {
  EXPECT_EQ(vemu::error_line("prog", GetParam().message), GetParam().line);
}

const std::string kLong = "--drops \"" + std::string(100000, '7') + "\" is not a number";

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorLineTest,
    testing::Values(
        ErrorLineCase{"ShortAsItIs", "--drops 300 is outside 50 to 200",
                      "prog: --drops 300 is outside 50 to 200"},
        ErrorLineCase{"ControlCharacters", std::string("--size \"a\n\0\x1b[2J\x7f\"", 17),
                      "prog: --size \"a???[2J?\""},
        ErrorLineCase{"ExactlyTheLimit", std::string(vemu::kMessageShown, 'm'),
                      "prog: " + std::string(vemu::kMessageShown, 'm')},
        ErrorLineCase{"AnEndlessValue", kLong,
                      "prog: --drops \"" + std::string(150 - 9, '7') + "..." +
                          std::string(50 - 17, '7') + "\" is not a number"},
        ErrorLineCase{"ControlCharactersAtBothEnds", "\x1b" + std::string(300, 'v') + "\r\n",
                      "prog: ?" + std::string(149, 'v') + "..." + std::string(48, 'v') + "??"},
        // あ and い are three bytes each: a cut inside one drops it whole.
        ErrorLineCase{
            "CutsBetweenCharacters",
            std::string(149, 'a') + "あ" + std::string(100, 'b') + "い" + std::string(48, 'c'),
            "prog: " + std::string(149, 'a') + "..." + std::string(48, 'c')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
