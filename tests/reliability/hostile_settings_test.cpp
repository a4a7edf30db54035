// Settings files as people and other programs leave them: garbage, huge,
// written in QSettings' own syntax, with odd case, duplicates and groups
// written twice, unreadable, or not a file at all. Each is read through the
// real settings file by the saver's reader, by the dialog's reader and by the
// dialog itself (offscreen); then Set is pressed and the file must hold the
// three new values and everything else the user had in it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/posix/ini_store.h"
#include "settings/qt/form2.h"
#include "settings/settings.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;

struct Values {
  double obj, per, co;
  friend bool operator==(const Values&, const Values&) = default;
};

std::ostream& operator<<(std::ostream& os, const Values& v) {
  return os << v.obj << "/" << v.per << "/" << v.co;
}

constexpr Values kDefaults{100, 10, 128};

// Every key of an INI file as QSettings reads it, with its value as text.
// Opened on a copy, so that the file under test is never touched by it.
std::map<std::string, std::string> keys_of(const fs::path& file) {
  // A new name each time: QSettings keeps what it parsed of a path and would
  // not notice a new file of the same size written in the same second.
  static int inspections = 0;
  const fs::path copy = file.string() + ".inspect" + std::to_string(++inspections);
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  std::map<std::string, std::string> out;
  {
    QSettings s(QString::fromStdString(copy.string()), QSettings::IniFormat);
    for (const QString& k : s.allKeys()) {
      const QVariant v = s.value(k);
      out[k.toStdString()] = v.typeId() == QMetaType::QStringList
                                 ? v.toStringList().join(u'|').toStdString()
                                 : v.toString().toStdString() + "#" + std::to_string(v.typeId());
    }
  }
  fs::remove(copy);
  return out;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of one [section] of the raw file, wherever the section appears,
// without their line ends. A line ends at LF, CR LF or a CR alone, as the
// readers end it (a line Set adds takes the file's first line end, which in
// a file of garbage may be a CR).
std::vector<std::string> raw_lines_of(const std::string& text, const std::string& section) {
  std::string lf_ends;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lf_ends += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      lf_ends += '\n';
    }
  }
  std::vector<std::string> out;
  std::istringstream in(lf_ends);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("\xef\xbb\xbf")) line.erase(0, 3);
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside && !line.empty()) out.push_back(line);
  }
  return out;
}

class HostileSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vemu-hostile.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    m_file = m_root / "Kalodrin" / "Kalodrin.ini";
    fs::create_directories(m_file.parent_path());
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_file, fs::perms::owner_all, ec);
    fs::remove_all(m_root, ec);
  }

  void write_file(const std::string& bytes) {
    std::ofstream out(m_file, std::ios::binary);
    out << bytes;
  }

  Values saver_reads() {
    IniStore store;
    const SceneParams p = read_scene_params(store);
    return {p.obj_count, p.per_count, p.co_level};
  }

  Values dialog_reader_reads() {
    IniStore store;
    const DialogValues d = read_dialog_values(store, ".");
    return {double(d[Setting::drop_count]), double(d[Setting::ripple_fineness]),
            double(d[Setting::brightness])};
  }

  // Opens the dialog on the file; what it shows is returned, and it stays
  // open for press_set().
  Values dialog_shows() {
    m_store = std::make_unique<IniStore>();
    m_form = std::make_unique<Form2>(*m_store, [this](int status) { m_ends.push_back(status); });
    const Values bars{double(bar("HScroll1")->value()), double(bar("HScroll2")->value()),
                      double(bar("HScroll3")->value())};
    const Values texts{text("Text1")->text().toDouble(), text("Text2")->text().toDouble(),
                       text("Text3")->text().toDouble()};
    EXPECT_EQ(bars, texts) << "the text boxes do not follow the scroll bars";
    return bars;
  }

  // Moves the scroll bars to 120, 5 and 200 and presses Set; returns the
  // status the dialog ended the program with.
  std::optional<int> press_set() {
    bar("HScroll1")->setValue(120);
    bar("HScroll2")->setValue(5);
    bar("HScroll3")->setValue(200);
    // A failed Set shows why in a message box before it ends the program:
    // the box is read and closed as a user would.
    // (A timer of this call's own: a successful Set runs no event loop, and
    // a timer left pending would go off in the next one's box.)
    bool box_shown = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&box_shown] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box_shown = true;
        box->button(QMessageBox::Ok)->click();
      }
    });
    closer.start(0);
    m_form->findChild<QPushButton*>("Command1")->click();
    if (m_ends.empty()) return std::nullopt;
    EXPECT_EQ(box_shown, m_ends.front() != 0) << "a message box goes with a failure, and only then";
    return m_ends.front();
  }

  // After a successful Set: the three values, once each, and every key the
  // user had besides them, unchanged.
  void expect_set_kept_everything(const std::map<std::string, std::string>& before) {
    std::map<std::string, std::string> expected = before;
    expected["Object/Object"] = "120#10";
    expected["Object/Per"] = "5#10";
    expected["Color/Co"] = "200#10";
    // Settings added after the three keep the values the dialog loaded: their
    // defaults, since no case stores them.
    for (std::size_t i = 3; i < kSettingCount; ++i) {
      const SettingRule& rule = kSettingRules[i];
      expected[std::string(rule.section) + "/" + std::string(rule.key)] =
          std::to_string(rule.fallback) + "#10";
    }
    const auto after = keys_of(m_file);
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [k, v] : expected) {
      auto it = after.find(k);
      if (it == after.end()) {
        ADD_FAILURE() << "key " << k << " was lost";
      } else {
        EXPECT_EQ(it->second, v) << "key " << k;
      }
    }
    const std::string raw = read_bytes(m_file);
    for (const char* section : {"Object", "Color"}) {
      std::map<std::string, int> seen;
      for (const auto& line : raw_lines_of(raw, section)) ++seen[line.substr(0, line.find('='))];
      for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << "[" << section << "] " << key;
    }
    auto lines = raw_lines_of(raw, "Object");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Object=120"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Per=5"), 1);
    lines = raw_lines_of(raw, "Color");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Co=200"), 1);
    // The new values read back through both readers.
    EXPECT_EQ(saver_reads(), (Values{120, 5, 200}));
    EXPECT_EQ(dialog_reader_reads(), (Values{120, 5, 200}));
  }

  QScrollBar* bar(const char* name) { return m_form->findChild<QScrollBar*>(name); }
  QLineEdit* text(const char* name) { return m_form->findChild<QLineEdit*>(name); }

  fs::path m_root;
  fs::path m_file;
  std::unique_ptr<IniStore> m_store;
  std::unique_ptr<Form2> m_form;
  std::vector<int> m_ends;
};

// Random bytes, leaving out the given ones.
std::string garbage(std::size_t size, unsigned seed, std::string_view left_out = "") {
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < size) {
    const char c = static_cast<char>(gen() & 0xff);
    if (left_out.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

// Groups of the user's up to `size` bytes, then the three values.
std::string many_groups(std::size_t size) {
  std::string out;
  for (int g = 0; out.size() < size; ++g) {
    out += "[group" + std::to_string(g) + "]\n";
    for (int k = 0; k < 8; ++k) {
      out += "key" + std::to_string(k) + "=value " + std::to_string(g * 8 + k) + " of the user\n";
    }
  }
  return out + "[Object]\nObject=150\nPer=20\n[Color]\nCo=200\n";
}

// What the readers must give; nothing where the file is random bytes, whose
// parts may read as keys, quotes or escapes: then only a value within each
// setting's limits is required.
struct Case {
  const char* name;
  std::string file;
  std::optional<Values> saver;
  std::optional<Values> dialog;
};

const std::string kThree = "[Object]\nObject=150\nPer=20\n[Color]\nCo=200\n";

std::vector<Case> cases() {
  return {
      {"binary_garbage", garbage(64 * 1024, 1), std::nullopt, std::nullopt},
      // Near the size limit, with room left for the three values.
      {"binary_garbage_1mb", garbage(1024 * 1024 - 4096, 4), std::nullopt, std::nullopt},
      {"binary_garbage_with_the_values", garbage(4096, 5) + "\n" + kThree + garbage(4096, 6),
       std::nullopt, std::nullopt},
      // Without '=' no line of it is a key, and without '"' no quote runs on
      // over the lines that follow: the values after it are found.
      {"garbage_around_the_values",
       garbage(4096, 2, "=\"") + "\n" + kThree + "\n[Other]\nkept=yes\n" + garbage(4096, 3, "=\""),
       Values{150, 20, 200}, Values{150, 20, 200}},
      {"a_megabyte_of_other_groups", many_groups(1'000'000), Values{150, 20, 200},
       Values{150, 20, 200}},
      // Values 300000 characters long: a number far too large, one padded
      // with blanks, one split by blanks.
      {"long_values",
       "[Object]\nObject=1" + std::string(300'000, '0') + "\nPer=" + std::string(300'000, ' ') +
           "20\n[Color]\nCo=2" + std::string(300'000, ' ') + "00\n",
       Values{100, 20, 200}, Values{100, 20, 128}},
      // Keys Set does not own, comments and bytes that are no UTF-8.
      {"foreign_bytes_and_comments",
       "; kept\n[Mine]\nRaw=\xff\xfe\nlat1=caf\xe9\nval=a;b ; c\n\n" + kThree, Values{150, 20, 200},
       Values{150, 20, 200}},
      {"quoted_values", "[Object]\nObject=\"150\"\nPer=\" 20 \"\n[Color]\nCo=\"2\"00\n",
       Values{150, 20, 200}, Values{150, 20, 200}},
      // QSettings reads an unquoted comma as a list separator; the text
      // reaches the readers with plain commas, as typed.
      {"list_syntax", "[Object]\nObject=1, 50\nPer=2,0\n[Color]\nCo=,\n", kDefaults, kDefaults},
      {"variant_syntax",
       "[Object]\nObject=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x96)\nPer=@ByteArray(20)\n"
       "[Color]\nCo=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)\n"
       "[Other]\nrect=@Rect(1 2 3 4)\nnothing=@Invalid()\nbroken=@Variant(\\xff\\xff)\n"
       "huge=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xfe)\n",
       Values{150, 20, 128}, Values{150, 20, 128}},
      {"escapes", "[Object]\nObject=\\x31\\x35\\x30\nPer=2\\t0\n[Color]\nCo=2\\\\00\n",
       Values{150, 20, 128}, Values{150, 10, 128}},
      // Keys are told apart by case, like the file's other keys.
      {"keys_in_another_case",
       "[object]\nobject=150\nPER=20\n[COLOR]\nco=200\n[Object]\nOBJECT=160\n", kDefaults,
       kDefaults},
      // Of two equal keys the later one counts, as it does in every group.
      {"duplicate_keys",
       "[Object]\nObject=150\nObject=160\nPer=20\nPer=abc\n[Color]\nCo=200\nCo=210\n",
       Values{160, 10, 210}, Values{160, 10, 210}},
      {"group_written_twice",
       "[Object]\nObject=150\n[Color]\nCo=200\n[Other]\nk=v\n[Object]\nPer=20\n",
       Values{150, 20, 200}, Values{150, 20, 200}},
      {"windows_line_ends_and_byte_order_mark",
       "\xef\xbb\xbf[Object]\r\nObject=150\r\nPer=20\r\n[Color]\r\nCo=200\r\n",
       Values{150, 20, 200}, Values{150, 20, 200}},
      {"nul_bytes",
       std::string("[Object]\nObject=15\0"
                   "0\nPer=20\n[Color]\nCo=\0\n",
                   40),
       Values{100, 20, 128}, Values{100, 20, 128}},
      // A quote left open runs on to the end of the file; Set still saves,
      // and what the quote holds stays its value.
      {"quote_left_open_at_the_end", "[Extra]\nNote=\"unfinished\nand more\n", kDefaults,
       kDefaults},
      {"no_line_end_and_stray_equals", "[Object]\nObject==150\nPer 20\n[Color]\n=\nCo=200",
       Values{100, 10, 200}, Values{100, 10, 200}},
  };
}

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HostileFile : public HostileSettings, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileFile, ReadersGiveTheRuleValuesAndSetKeepsTheUsersKeys) {
  const Case& c = GetParam();
  write_file(c.file);
  const std::string original = read_bytes(m_file);

  const Values saver = saver_reads();
  const Values dialog = dialog_reader_reads();
  EXPECT_EQ(dialog_shows(), dialog);
  if (c.saver) {
    EXPECT_EQ(saver, *c.saver);
  }
  if (c.dialog) {
    EXPECT_EQ(dialog, *c.dialog);
  }
  for (const Values& v : {saver, dialog}) {
    EXPECT_TRUE(v.obj >= 50 && v.obj <= 200 && v.per >= 3 && v.per <= 40 && v.co >= 64 &&
                v.co <= 255)
        << v;
  }
  EXPECT_EQ(read_bytes(m_file), original) << "reading changed the file";

  std::map<std::string, std::string> before = keys_of(m_file);
  before.erase("Object/Object");
  before.erase("Object/Per");
  before.erase("Color/Co");
  EXPECT_EQ(press_set(), 0);
  expect_set_kept_everything(before);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files that cannot be read or replaced ----------------------------------

TEST_F(HostileSettings, UnreadableFileGivesDefaultsAndSetFailsLeavingItIntact) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file; run as another user";
  write_file(kThree + "[Mine]\nkeep=1\n");
  const std::string original = read_bytes(m_file);
  fs::permissions(m_file, fs::perms::none);

  EXPECT_EQ(saver_reads(), kDefaults);
  EXPECT_EQ(dialog_reader_reads(), kDefaults);
  EXPECT_EQ(dialog_shows(), kDefaults);
  EXPECT_EQ(press_set(), 1);

  struct stat st {};
  ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0u) << "the file's mode was changed";
  fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_bytes(m_file), original) << "the unreadable file was replaced";
}

// A read-only file in a folder the user may write is replaced like any other
// (the new file takes the old one's place) and stays read-only.
TEST_F(HostileSettings, ReadOnlyFileIsReplacedKeepingItsModeAndTheUsersKeys) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every file; run as another user";
  write_file(kThree + "[Mine]\nkeep=1\n");
  fs::permissions(m_file, fs::perms::owner_read);
  std::map<std::string, std::string> before = keys_of(m_file);
  before.erase("Object/Object");
  before.erase("Object/Per");
  before.erase("Color/Co");

  EXPECT_EQ(saver_reads(), (Values{150, 20, 200}));
  EXPECT_EQ(dialog_shows(), (Values{150, 20, 200}));
  EXPECT_EQ(press_set(), 0);
  expect_set_kept_everything(before);
  EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read);
}

TEST_F(HostileSettings, DirectoryInPlaceOfTheFileGivesDefaultsAndSetFails) {
  fs::create_directory(m_file);
  std::ofstream(m_file / "inside") << "the user's\n";

  EXPECT_EQ(saver_reads(), kDefaults);
  EXPECT_EQ(dialog_reader_reads(), kDefaults);
  EXPECT_EQ(dialog_shows(), kDefaults);
  EXPECT_EQ(press_set(), 1);
  EXPECT_TRUE(fs::is_directory(m_file));
  EXPECT_EQ(read_bytes(m_file / "inside"), "the user's\n");
}

// Things that must not be read, nor replaced: the saver and the dialog
// start at once with the defaults, and Set fails leaving them as they were.
TEST_F(HostileSettings, FifoOrHugeFileGivesDefaultsAtOnceAndSetFails) {
  const fs::path fifo = m_root / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Unusable {
    const char* name;
    std::function<void()> make;
    std::function<bool()> intact;
  };
  const std::string huge = many_groups(10 * 1024 * 1024);
  const std::vector<Unusable> cases = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0); },
       [&] { return fs::is_fifo(fs::symlink_status(m_file)); }},
      {"link_to_a_fifo", [&] { fs::create_symlink(fifo, m_file); },
       [&] { return fs::is_symlink(m_file) && fs::is_fifo(fifo); }},
      {"ten_megabytes", [&] { write_file(huge); }, [&] { return read_bytes(m_file) == huge; }},
  };
  for (const Unusable& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_file);
    c.make();
    // A FIFO without a writer blocks a plain open for ever; the alarm turns
    // a hang into a failure.
    ::alarm(20);
    EXPECT_EQ(saver_reads(), kDefaults);
    EXPECT_EQ(dialog_reader_reads(), kDefaults);
    EXPECT_EQ(dialog_shows(), kDefaults);
    m_ends.clear();
    EXPECT_EQ(press_set(), 1);
    ::alarm(0);
    EXPECT_TRUE(c.intact());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), {}), 1)
        << "a new file was left beside it";
  }
}

// The earlier versions read the file through Qt's QSettings; every value
// reads as it did then. Files made of the pieces hand-edited INI files hold,
// the odd ones included: quotes, escapes, lists, comments, value forms,
// keys in other spellings, every kind of line end.
TEST_F(HostileSettings, ValuesReadAsQSettingsReadThem) {
  const std::vector<std::string> headers = {"[Object]",   "[Color]",     "[ Object ]", "[General]",
                                            "[%General]", "[object]",    "[Obj%65ct]", "[Other]",
                                            "[Object",    "[Color] ; c", "[Col\"or]"};
  const std::vector<std::string> keys = {"Object",   "Per", "Co",    "object", "  Per", "Per ",
                                         "Obj%65ct", "x",   "P\\er", "O\"b\"", "Co\\\n"};
  const std::vector<std::string> values = {
      "150",
      "20",
      "2 00",
      " ",
      "\t",
      "\"",
      ",",
      ";",
      "\\",
      "\\x31",
      "\\061",
      "\\n",
      "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x96)",
      "@Variant(\\0\\0\\0\\x6@b\\xc0\\0\\0\\0\\0\\0)",
      "@Variant(\\0\\0\\0\\n\\0\\0\\0\\x6\\0\\x31\\0\\x35\\0\\x30)",
      "@ByteArray(",
      "@String(",
      ")",
      "@@",
      "@",
      "\xff",
      "\xc3\xa9",
      "\r",
      "\n",
      "\\\n",
      "=",
      "\\x",
      "\\xfff1",
      "\\0",
      "\\q",
      "\"a,b\"",
      "@Invalid()",
      "@Rect(1 2 3 4)"};
  const std::vector<std::string> line_ends = {"\n", "\r\n", "\r", "", "\n\n"};
  std::mt19937 gen(14);
  const auto pick = [&](const std::vector<std::string>& from) { return from[gen() % from.size()]; };
  const std::vector<std::pair<const char*, const char*>> asked = {
      {"Object", "Object"}, {"Object", "Per"}, {"Color", "Co"}, {"Other", "x"}};
  int differences = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int line = 1 + gen() % 8; line > 0; --line) {
      switch (gen() % 6) {
        case 0:
          text += pick(headers);
          break;
        case 1:
          text += "; comment";
          break;
        default:
          text += pick(keys) + (gen() % 5 != 0 ? "=" : " = ");
          for (int piece = gen() % 4; piece > 0; --piece) text += pick(values);
      }
      text += pick(line_ends);
    }
    write_file(text);
    IniStore store;
    // A file of its own each round: QSettings keeps what it parsed of a path
    // and would not notice a new file of the same size in the same second.
    const fs::path copy = m_root / ("round" + std::to_string(round) + ".ini");
    fs::copy_file(m_file, copy);
    QSettings qt(QString::fromStdString(copy.string()), QSettings::IniFormat);
    for (const auto& [section, key] : asked) {
      const QString k = QString(section) + "/" + key;
      std::optional<QString> then;
      if (qt.contains(k)) {
        const QVariant v = qt.value(k);
        then = v.typeId() == QMetaType::QStringList  ? v.toStringList().join(u',')
               : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                     : v.toString();
      }
      const std::string absent = "(absent)";
      const std::string now = store.get(kAppName, section, key, absent);
      const std::optional<QString> now_text =
          now == absent ? std::nullopt : std::optional(QString::fromStdString(now));
      if (now_text != then && ++differences <= 5) {
        ADD_FAILURE() << k.toStdString() << " reads " << (now_text ? now : absent)
                      << ", QSettings read " << (then ? then->toStdString() : absent) << ", in:\n"
                      << text;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(HostileSettings, FileInPlaceOfTheFolderGivesDefaultsAndSetFails) {
  fs::remove_all(m_file.parent_path());
  std::ofstream(m_file.parent_path()) << "not a folder\n";

  EXPECT_EQ(saver_reads(), kDefaults);
  EXPECT_EQ(dialog_shows(), kDefaults);
  EXPECT_EQ(press_set(), 1);
  EXPECT_EQ(read_bytes(m_file.parent_path()), "not a folder\n");
}

}  // namespace
}  // namespace vemu

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
