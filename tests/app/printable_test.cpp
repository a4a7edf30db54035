/*
 * Tests how a text is made fit for a one-line message: control characters become "?", and a text
 * over the byte limit is cut at a whole UTF-8 character and marked with "...".
 */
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
