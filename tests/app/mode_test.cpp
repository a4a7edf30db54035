#include "app/mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemu {
namespace {

struct ModeCase {
  const char* text;
  Mode mode;
};

TEST(ModeTest, FirstTwoCharactersChooseTheMode) {
  const ModeCase cases[] = {
      {"", Mode::saver},
      {"/s", Mode::saver},
      {"/S", Mode::saver},
      {"-c", Mode::saver},
      {"-p", Mode::saver},
      {"/c", Mode::configure},
      {"/C", Mode::configure},
      {"/c:123", Mode::configure},
      {"/c 4711", Mode::configure},
      {"/cx", Mode::configure},
      {"/p", Mode::preview},
      {"/P", Mode::preview},
      {"/p 123", Mode::preview},
      {"/P 123", Mode::preview},
      {"/pz", Mode::preview},
      {"/", Mode::saver},
      {"c", Mode::saver},
      {"p", Mode::saver},
      {" /c", Mode::saver},  // a leading blank is a character like any other
      {"\\c", Mode::saver},
      {"//c", Mode::saver},
      {"/x /c", Mode::saver},  // only the first two characters count
      {"/s /p", Mode::saver},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(mode_of(c.text), c.mode) << '"' << c.text << '"';
  }
}

TEST(ModeTest, EmbeddedNulIsJustAnotherCharacter) {
  EXPECT_EQ(mode_of(std::string_view("/\0c", 3)), Mode::saver);
  EXPECT_EQ(mode_of(std::string_view("/c\0", 3)), Mode::configure);
}

struct ArgumentsCase {
  std::vector<const char*> args;
  const char* text;
};

TEST(ModeTest, ArgumentsAreJoinedWithSingleBlanks) {
  const ArgumentsCase cases[] = {
      {{}, ""},
      {{"/s"}, "/s"},
      {{"/p", "123"}, "/p 123"},
      {{"/c:123"}, "/c:123"},
      {{"", "x"}, " x"},  // an empty argument still gets its blank
      {{"a b", "c"}, "a b c"},
      {{"/", "c"}, "/ c"},
  };
  for (const ArgumentsCase& c : cases) {
    EXPECT_EQ(argument_text(c.args), c.text);
  }
  // "/" and "c" given apart do not make "/c": the blank between them counts.
  EXPECT_EQ(mode_of(argument_text(std::vector<const char*>{"/", "c"})), Mode::saver);
}

}  // namespace
}  // namespace vemu
