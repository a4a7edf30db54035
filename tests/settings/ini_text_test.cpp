// The INI text of the settings file: how values read, and that a change
// touches only the lines of its value.

#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vemu {
namespace {

// One lookup in one INI text. The expected result tells two outcomes apart: nullopt when the
// section has no such key, and an empty string when the key is there but its value is empty or has
// no text form, as with "Per=@Rect(1 2 3 4)".
struct ReadCase {
  const char* name;
  // Built from a literal, so it would end at a real NUL byte. The variant cases therefore spell
  // their zero bytes as the INI escape \0, with the backslash doubled in C++.
  std::string text;
  // An empty name asks for the top level, which the file may write as [general]. "General" asks
  // for the different section written [%General].
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// GoogleTest finds this overload by argument lookup when it prints a parameter. Without it a
// failing case would show up as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheTextAsWritten) {
  const ReadCase& c = GetParam();
  // Compares optionals, so an absent key can't pass for an empty value.
  EXPECT_EQ(IniText(c.text).value(c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    testing::Values(
        ReadCase{"plain", "[Object]\nPer=20\n", "Object", "Per", "20"},
        ReadCase{"absent_key", "[Object]\nPer=20\n", "Object", "Object", std::nullopt},
        ReadCase{"key_in_another_section", "[Color]\nPer=20\n", "Object", "Per", std::nullopt},
        ReadCase{"keys_told_apart_by_case", "[Object]\nper=20\n", "Object", "Per", std::nullopt},
        ReadCase{"sections_told_apart_by_case", "[object]\nPer=20\n", "Object", "Per",
                 std::nullopt},
        ReadCase{"empty_value", "[Object]\nPer=\n", "Object", "Per", ""},
        ReadCase{"blanks_around_key_and_value", "[ Object ]\n  Per \t=  2 0 \t\n", "Object", "Per",
                 "2 0"},
        ReadCase{"crlf_and_byte_order_mark", "\xef\xbb\xbf[Object]\r\nPer=20\r\n", "Object", "Per",
                 "20"},
        ReadCase{"the_later_of_two_counts", "[Object]\nPer=1\nPer=2\n", "Object", "Per", "2"},
        ReadCase{"section_written_twice", "[Object]\nPer=1\n[Color]\nCo=9\n[Object]\nPer=2\n",
                 "Object", "Per", "2"},
        ReadCase{"semicolon_starts_a_comment", "[Object]\nPer=20;30\n", "Object", "Per", "20"},
        ReadCase{"comment_lines", "; Per=1\n[Object]\n  ; Per=2\nPer=3\n", "Object", "Per", "3"},
        ReadCase{"quotes_keep_blanks_and_separators", "[Object]\nPer=\" 2;0, \"\n", "Object", "Per",
                 " 2;0, "},
        ReadCase{"quotes_span_lines", "[Object]\nPer=\"1\n[Color]\n2\"\n", "Object", "Per",
                 "1\n[Color]\n2"},
        ReadCase{"quoted_and_plain_joined", "[Object]\nPer=\"2\"0\n", "Object", "Per", "20"},
        ReadCase{"c_escapes", "[Object]\nPer=\\x32\\060\\t\\q\\\\\n", "Object", "Per", "20\t\\"},
        ReadCase{"escape_beyond_one_byte", "[Object]\nPer=\\xe9\n", "Object", "Per", "\xc3\xa9"},
        ReadCase{"backslash_continues_the_line", "[Object]\nPer=2\\\n0\n", "Object", "Per", "20"},
        ReadCase{"list_joined_with_plain_commas", "[Object]\nPer=1 , 2,3\n", "Object", "Per",
                 "1,2,3"},
        ReadCase{"bytes_that_are_no_utf8", "[Object]\nPer=caf\xe9\xff\n", "Object", "Per",
                 "caf\xe9\xff"},
        ReadCase{"escaped_section_name", "[Obj%65ct]\nPer=20\n", "Object", "Per", "20"},
        ReadCase{"general_is_the_top_level", "[general]\nPer=20\n", "", "Per", "20"},
        ReadCase{"percent_general_is_a_section", "[%General]\nPer=20\n", "General", "Per", "20"},
        ReadCase{"top_level_key_with_a_slash_is_no_key_of_a_section", "Object/Per=20\n", "Object",
                 "Per", std::nullopt},
        ReadCase{"string_form", "[Object]\nPer=@String(20)\n", "Object", "Per", "20"},
        ReadCase{"byte_array_form", "[Object]\nPer=@ByteArray(20)\n", "Object", "Per", "20"},
        ReadCase{"doubled_at", "[Object]\nPer=@@20\n", "Object", "Per", "@20"},
        ReadCase{"variant_int", "[Object]\nPer=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x14)\n", "Object",
                 "Per", "20"},
        ReadCase{"variant_double", "[Object]\nPer=@Variant(\\0\\0\\0\\x6@4\\0\\0\\0\\0\\0\\0)\n",
                 "Object", "Per", "20"},
        ReadCase{"variant_text",
                 "[Object]\nPer=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0\\x32\\0\\x30)\n", "Object",
                 "Per", "20"},
        ReadCase{"variant_cut_short", "[Object]\nPer=@Variant(\\0\\0)\n", "Object", "Per", ""},
        ReadCase{"rectangle_has_no_text", "[Object]\nPer=@Rect(1 2 3 4)\n", "Object", "Per", ""},
        ReadCase{"list_with_a_form_has_no_text", "[Object]\nPer=1,@Invalid()\n", "Object", "Per",
                 ""},
        ReadCase{"no_line_end_at_the_end", "[Object]\nPer=20", "Object", "Per", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

// Set's three values, in the writer's order.
std::string set_three(std::string text) {
  // The order of the calls shows in the result: sections the text lacks are added in the order
  // they are first set, so [Object] lands before [Color] in an empty file.
  IniText ini(std::move(text));
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be used in
  // a function that returns a string.
  EXPECT_TRUE(ini.set("Object", "Object", "120"));
  EXPECT_TRUE(ini.set("Object", "Per", "5"));
  EXPECT_TRUE(ini.set("Color", "Co", "200"));
  return ini.bytes();
}

// A whole file before and after the three calls in set_three. The text after must also be a fixed
// point, because the test feeds it through the same calls once more.
struct WriteCase {
  const char* name;
  std::string before;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class IniWrite : public testing::TestWithParam<WriteCase> {};

// Compares whole files byte for byte, so a lost comment, a changed blank or a re-encoded byte such
// as \xff fails as surely as a wrong value.
TEST_P(IniWrite, ChangesOnlyTheLinesOfItsValues) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(set_three(c.before), c.after);
  // Setting the same values again changes nothing more.
  EXPECT_EQ(set_three(c.after), c.after);
}

// In earlier_lines_of_a_key_dropped, Per stands three times, as 1, 2 and 4. Only the last line
// counts when reading, so it becomes 5 and the other two go; Object is new and follows it in that
// later [Object] section. Added lines take the line ending the file already uses, and an added
// section gets a blank line before it. Where an open last line has to move behind the new
// sections, its header is written again, [General] for the top level, or the line would fall into
// [Color].
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    testing::Values(
        WriteCase{"empty_file", "", "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n"},
        WriteCase{"as_an_earlier_version_wrote_it",
                  "[Color]\nCo=70\n\n[Object]\nObject=60\nPer=12\n",
                  "[Color]\nCo=200\n\n[Object]\nObject=120\nPer=5\n"},
        WriteCase{"everything_else_kept",
                  "; my notes\n\n[Object]\n; drops\nObject = 60 ; was 70\n\n[Mine]\n"
                  "Raw=\xff\xfe\nlat1=caf\xe9\nval=a;b\n  spaced  =  x  \n\n[Color]\nCo=70",
                  "; my notes\n\n[Object]\n; drops\nObject = 120 ; was 70\nPer=5\n\n[Mine]\n"
                  "Raw=\xff\xfe\nlat1=caf\xe9\nval=a;b\n  spaced  =  x  \n\n[Color]\nCo=200"},
        WriteCase{"crlf_lines_stay_crlf", "[Mine]\r\nk=v\r\n",
                  "[Mine]\r\nk=v\r\n\r\n[Object]\r\nObject=120\r\nPer=5\r\n\r\n[Color]\r\n"
                  "Co=200\r\n"},
        WriteCase{"no_line_end_at_the_end", "[Mine]\nk=v",
                  "[Mine]\nk=v\n\n[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n"},
        WriteCase{"added_after_the_sections_last_key", "[Object]\nObject=60\n; next\n[Mine]\n",
                  "[Object]\nObject=120\nPer=5\n; next\n[Mine]\n\n[Color]\nCo=200\n"},
        WriteCase{"empty_section", "[Color]\n[Mine]\nk=v\n",
                  "[Color]\nCo=200\n[Mine]\nk=v\n\n[Object]\nObject=120\nPer=5\n"},
        WriteCase{"earlier_lines_of_a_key_dropped",
                  "[Object]\nPer=1\nk=v\nPer=2\n[Color]\nCo=3\n[Object]\nPer=4\n",
                  "[Object]\nk=v\n[Color]\nCo=200\n[Object]\nPer=5\nObject=120\n"},
        WriteCase{"quoted_and_multi_line_values_replaced_whole",
                  "[Object]\nObject=\"6\n0\"\nPer=1\\\n2\n[Color]\nCo=\"70\"\n",
                  "[Object]\nObject=120\nPer=5\n[Color]\nCo=200\n"},
        WriteCase{"key_in_another_case_is_another_key", "[object]\nobject=60\n[Object]\n",
                  "[object]\nobject=60\n[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n"},
        WriteCase{"escaped_key_keeps_its_spelling", "[Obj%65ct]\nP%65r=1\n",
                  "[Obj%65ct]\nP%65r=5\nObject=120\n\n[Color]\nCo=200\n"},
        WriteCase{"cr_lines_stay_cr", "[Mine]\rk=v\r",
                  "[Mine]\rk=v\r\r[Object]\rObject=120\rPer=5\r\r[Color]\rCo=200\r"},
        // A last line that runs on to the end of the file would swallow lines
        // added after it: they go before it, and it stays in its section.
        WriteCase{"unclosed_quote_alone_in_its_section", "[Extra]\nNote=\"unfinished",
                  "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n\n[Extra]\nNote=\"unfinished"},
        WriteCase{"unclosed_quote_after_other_keys", "[Extra]\nA=1\nNote=\"open\n[Object]\nPer=9\n",
                  "[Extra]\nA=1\n\n[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n\n[Extra]\n"
                  "Note=\"open\n[Object]\nPer=9\n"},
        WriteCase{"unclosed_quote_in_the_values_section", "[Object]\nObject=60\nNote=\"open",
                  "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n\n[Object]\nNote=\"open"},
        WriteCase{"unclosed_quote_at_the_top_level", "Note=\"open",
                  "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n\n[General]\nNote=\"open"},
        WriteCase{"unclosed_quote_in_a_header", "[Mine]\nk=v\n[Ext\"ra\n",
                  "[Mine]\nk=v\n\n[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n\n[Ext\"ra\n"},
        WriteCase{"backslash_at_the_end", "[Extra]\r\nk=a\\\r\n",
                  "[Object]\r\nObject=120\r\nPer=5\r\n\r\n[Color]\r\nCo=200\r\n\r\n[Extra]\r\n"
                  "k=a\\\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs 15 pairs of line and value. An empty value is the delicate one: the blanks before and after
// the old value can then meet, and the second call must divide them just as the first did.
TEST(IniWrite, SettingAValueAgainChangesNoByte) {
  // Spacing around the '=' and before a comment, with values empty, plain
  // and quoted.
  for (const std::string line : {"Co = 2 ;e", "Co=2 ;e", "Co = ", "Co =x;c", "Co\t=\t2\t"}) {
    for (const std::string value : {"", "5", " a "}) {
      // A fresh text for each pair, so that no pair starts from the spacing another one left.
      IniText ini("[Color]\n" + line + "\n");
      ASSERT_TRUE(ini.set("Color", "Co", value));
      // The result of the first call is the yardstick, not the original line, which the first call
      // is free to change.
      const std::string once = ini.bytes();
      ASSERT_TRUE(ini.set("Color", "Co", value));
      EXPECT_EQ(ini.bytes(), once) << line << " with \"" << value << "\"";
    }
  }
}

// Setting a key must not be misled by lines that only look like a section and a key because they
// lie inside an open quote.
TEST(IniWrite, AnOpenLastLineKeepsItsValue) {
  // What the unclosed quote swallows, a section and a key of ours included,
  // stays its value.
  const std::string text = "[Extra]\nNote=\"open\n[Object]\nPer=9\n";
  IniText ini(text);
  // Read before the change, to be compared with the value after it.
  const auto note = ini.value("Extra", "Note");
  // The rest of the test depends on this: the value runs to the end of the file, final line feed
  // included, so this text has no [Object] section and no Per key yet.
  ASSERT_EQ(note, "open\n[Object]\nPer=9\n");
  // Has to add a new [Object] ahead of the open line. Rewriting the Per=9 inside the quote would
  // change Note instead.
  ASSERT_TRUE(ini.set("Object", "Per", "5"));
  EXPECT_EQ(ini.value("Extra", "Note"), note);
  // The bytes from "Note" on, at offset 8, must still be the end of the file. Anything appended
  // behind them would become part of the open value.
  EXPECT_TRUE(ini.bytes().ends_with(text.substr(text.find("Note")))) << ini.bytes();
}

// Writes each text and reads it back through the same object, so quoting and escaping on the way
// out must match what the reader undoes.
TEST(IniValueText, EveryTextReadsBackAsItself) {
  // Each text holds something the reader would otherwise treat specially: outer blanks, a comma, a
  // semicolon, quotes, backslashes, line ends, or a leading '@', which starts a form such as
  // @String(20). The control byte is followed by "7" in a separate literal because \x017 would be
  // read as one escape; an escape written to the file faces the same trap, since 7 is a hex digit
  // there too.
  const std::vector<std::string> texts = {"",
                                          "120",
                                          "a b",
                                          " lead",
                                          "trail\t",
                                          "a,b",
                                          "a;b",
                                          "q\"uote",
                                          "back\\slash",
                                          "@at",
                                          "@@two",
                                          "l\nf",
                                          "c\rr",
                                          "\x01"
                                          "7",
                                          "\x7f",
                                          "caf\xe9",
                                          "=eq"};
  for (const std::string& t : texts) {
    // The key exists already, so every text takes the path that replaces a value rather than the
    // one that adds a line.
    IniText ini("[S]\nk=old\n");
    ASSERT_TRUE(ini.set("S", "k", t)) << t;
    EXPECT_EQ(ini.value("S", "k"), t) << ini.bytes();
  }
  // Reading back alone would also succeed if numbers were written in quotes, so the plain spelling
  // is checked separately.
  EXPECT_EQ(ini_value_text("120"), "120") << "a number is written as it is";
}

}  // namespace
}  // namespace vemu
