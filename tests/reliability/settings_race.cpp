// Two dialogs pressing Set at the same moment, as two processes committing
// through the settings file back end again and again, while a third reads the
// file between their commits.
//   settings_race write ROUNDS SET           commits the set's values ROUNDS times
//   settings_race check A B                  reads the file until the file
//                                            "stop" appears beside it
//   settings_race add COUNT                  adds the keys k0 .. k(COUNT-1) to
//                                            the group [Added], one at a time,
//                                            as another program would: under
//                                            the lock beside the file, each by
//                                            a new file renamed over it
//   settings_race added COUNT                fails unless all of them are there
// A set is the settings' values in the order of their table, such as
// "120/5/200"; settings it leaves out are at their defaults. The checker's
// file must always hold the user's own group, no other key than the
// settings', and exactly one of the sets A and B, never a mix (a setting
// absent from the file counts as its default, as the readers read it); it
// prints how often it looked.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "settings/posix/ini_store.h"
#include "settings/settings.h"

namespace {

// section/key -> value, straight from the bytes on disk.
std::map<std::string, std::string> parse(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      out[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    } else {
      out["?"] += line;
    }
  }
  return out;
}

vemu::DialogValues values_of(const std::string& set) {
  vemu::DialogValues values;
  std::istringstream numbers(set);
  std::string number;
  for (vemu::Setting s : vemu::kSettings) {
    if (!std::getline(numbers, number, '/')) break;
    values[s] = static_cast<std::int16_t>(std::atoi(number.c_str()));
  }
  return values;
}

std::string key_of(vemu::Setting s) {
  const vemu::SettingRule& rule = vemu::rule_of(s);
  return std::string(rule.section) + "/" + std::string(rule.key);
}

int write(int rounds, vemu::DialogValues values) {
  for (int i = 0; i < rounds; ++i) {
    vemu::IniStore store;
    if (const std::string why = vemu::write_dialog_values(store, values); !why.empty()) {
      std::fprintf(stderr, "round %d: %s\n", i, why.c_str());
      return 1;
    }
  }
  return 0;
}

// The lock another program takes: flock on "<file>.lock", then a check
// that the name still names the file locked, and the file removed at the
// end, as Qt's lock files are.
int lock_beside(const std::string& file) {
  const std::string path = file + ".lock";
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return -1;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      return fd;
    }
    ::close(fd);
  }
}

int add(int count) {
  const std::string file = vemu::IniStore::file_path_for(vemu::kAppName);
  for (int i = 0; i < count; ++i) {
    const int lock = lock_beside(file);
    if (lock < 0) {
      std::perror("lock");
      return 1;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string temp = file + ".adding";
    std::ofstream(temp, std::ios::binary) << bytes.str() << "[Added]\nk" << i << "=1\n";
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
      std::perror("rename");
      return 1;
    }
    ::unlink((file + ".lock").c_str());
    ::close(lock);
  }
  return 0;
}

int added(int count) {
  vemu::IniStore store;
  int lost = 0;
  for (int i = 0; i < count; ++i) {
    if (store.get(vemu::kAppName, "Added", "k" + std::to_string(i), "0") != "1") ++lost;
  }
  if (lost > 0) std::fprintf(stderr, "%d of %d added keys were lost\n", lost, count);
  return lost > 0 ? 1 : 0;
}

int check(const std::string& a, const std::string& b) {
  const std::filesystem::path file = vemu::IniStore::file_path_for(vemu::kAppName);
  const std::filesystem::path stop = file.parent_path() / "stop";
  long looks = 0;
  for (bool last = false; !last;) {
    last = std::filesystem::exists(stop);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "the settings file was missing at look %ld\n", looks);
      return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto keys = parse(bytes.str());
    vemu::DialogValues set;
    for (vemu::Setting s : vemu::kSettings) {
      if (const auto found = keys.find(key_of(s)); found != keys.end()) {
        set[s] = static_cast<std::int16_t>(std::atoi(found->second.c_str()));
        keys.erase(found);
      }
    }
    const bool one_set = set == values_of(a) || set == values_of(b);
    if (!one_set || keys != std::map<std::string, std::string>{{"Mine/keep", "1"}}) {
      std::fprintf(stderr, "look %ld found a broken file:\n%s\n", looks, bytes.str().c_str());
      return 1;
    }
    ++looks;
  }
  std::printf("%ld looks at the file, each whole\n", looks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) return write(std::atoi(argv[2]), values_of(argv[3]));
  if (mode == "check" && argc == 4) return check(argv[2], argv[3]);
  if (mode == "add" && argc == 3) return add(std::atoi(argv[2]));
  if (mode == "added" && argc == 3) return added(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: settings_race write ROUNDS SET | check A B | add N | added N\n");
  return 2;
}
