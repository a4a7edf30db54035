// Reading and replacing whole files with the system calls, the path taken
// as the bytes it is.

#include "system/posix/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "system/posix/fd.h"

namespace vemu {

namespace {

// Every byte, continuing after short writes: a short write is how a full
// disk or a file size limit first shows itself.
std::string write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return "nothing could be written";
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What the names of new files made next to a file hold between the file's
// name and this process's number: no user names a file so, and a file
// named so is one this program made (see remove_leftover_replacements).
constexpr std::string_view kNewFileMarker = ".~vemu-new.";
constexpr std::size_t kRandomDigits = 16;

// A name for a new file next to path that no other file has had:
// "<path>.~vemu-new.<pid>.<16 hex digits>", the digits random, so that
// neither another process nor a crashed run of this one chose it.
std::string new_file_name(const std::string& path) {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    // Early at boot the kernel may have no random bytes yet; the name
    // need only differ from the last one, which the clock sees to.
    random ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char digits[kRandomDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
  return path + std::string(kNewFileMarker) + std::to_string(::getpid()) + "." + digits;
}

// Gives the unnamed file fd a fresh name next to path; returns the name, or
// an empty text with errno set.
std::string name_unnamed_file(int fd, const std::string& path) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = new_file_name(path);
    // Through /proc, which needs no privilege that linking by descriptor
    // (AT_EMPTY_PATH) would.
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// Makes a new, empty file next to path under a fresh name, which goes to
// name; returns its descriptor, or -1 with errno set.
int make_named_file(const std::string& path, std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = new_file_name(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string last_error() {
  return std::strerror(errno);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

WholeFile read_whole_file(const std::string& path, std::size_t max_bytes) {
  WholeFile out;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return out;
    out.state = WholeFile::State::unusable;
    out.reason = "it cannot be opened (" + last_error() + ")";
    return out;
  }
  out.state = WholeFile::State::unusable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    out.reason = "it cannot be examined (" + last_error() + ")";
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.reason = "it is a folder, not a file";
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.reason = "it is not a regular file";
    return out;
  }
  const std::string too_large = "it is larger than " + size_text(max_bytes);
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    out.reason = too_large;
    return out;
  }
  // One byte more than allowed is asked for, so that a file that grew since
  // fstat is noticed.
  std::string bytes(max_bytes + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.reason = "reading it failed (" + last_error() + ")";
      return out;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) {
    out.reason = too_large;
    return out;
  }
  bytes.resize(got);
  out.state = WholeFile::State::read;
  out.bytes = std::move(bytes);
  out.mode = st.st_mode & 07777;
  out.owner = st.st_uid;
  out.group = st.st_gid;
  out.links = st.st_nlink;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return out;
}

std::string write_into(const std::string& path, std::string_view bytes) {
  // Not blocking on a FIFO that no one reads; writing then waits for the
  // reader as a pipe does.
  Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return "it cannot be opened (" + last_error() + ")";
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  std::string why = write_all(fd.get(), bytes);
  if (!fd.close() && why.empty()) why = last_error();
  return why.empty() ? why : "writing it failed (" + why + ")";
}

std::string replacement_target(const std::string& path, std::string& why) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) {
    why = errno == ENOENT ? "it is a link to nothing"
                          : "its link cannot be followed (" + last_error() + ")";
    return {};
  }
  return real.get();
}

namespace {

struct NewOwner {
  bool change = false;
  uid_t owner = 0;
  gid_t group = 0;
};

// The bytes in the open file fd, with the mode and owner, on the disk.
std::string fill(int fd, std::string_view bytes, mode_t mode, const NewOwner& owner) {
  std::string why = write_all(fd, bytes);
  // The owner first: a change of owner clears the set-id bits of the mode.
  if (why.empty() && owner.change && ::fchown(fd, owner.owner, owner.group) != 0) {
    why = last_error();
  }
  if (why.empty() && ::fchmod(fd, mode) != 0) why = last_error();
  // The data reaches the disk before the name does: after a crash the name
  // holds the old file or the new one, never an empty one.
  if (why.empty() && ::fsync(fd) != 0) why = last_error();
  return why;
}

std::string replace(const std::string& path, std::string_view bytes, mode_t mode,
                    const NewOwner& owner) {
  // Where the file system allows it the new file has no name while it is
  // written, so that a process killed half-way (a file size limit, SIGKILL)
  // leaves nothing behind; it is named just before the rename. Elsewhere,
  // or without /proc to name it through, it is a named file from the start,
  // removed again on any failure.
  const std::string folder = folder_of(path);
  std::string temp;
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  std::string why;
  if (fd.get() >= 0) {
    why = fill(fd.get(), bytes, mode, owner);
    if (why.empty()) temp = name_unnamed_file(fd.get(), path);
    if (why.empty() && temp.empty()) fd.reset(-1);
  }
  if (fd.get() < 0) {
    fd.reset(make_named_file(path, temp));
    if (fd.get() < 0) {
      temp.clear();
      return "no new file can be made next to it (" + last_error() + ")";
    }
    why = fill(fd.get(), bytes, mode, owner);
  }
  if (!fd.close() && why.empty()) why = last_error();
  if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
    why = "the new file cannot take its place (" + last_error() + ")";
  } else if (!why.empty()) {
    why = "writing it failed (" + why + ")";
  }
  if (!why.empty()) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return why;
  }
  // Makes the rename durable. Failing here changes nothing already done, so
  // it goes unreported.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view bytes, mode_t mode) {
  return replace(path, bytes, mode, {});
}

std::string replace_file_owned(const std::string& path, std::string_view bytes, mode_t mode,
                               uid_t owner, gid_t group) {
  const bool change = owner != ::geteuid() || group != ::getegid();
  return replace(path, bytes, mode, {change, owner, group});
}

void remove_leftover_replacements(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::size_t slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kNewFileMarker);
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const auto all_of = [](std::string_view s, auto is) {
    return std::all_of(s.begin(), s.end(), is);
  };
  const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&](char c) { return decimal(c) || (c >= 'a' && c <= 'f'); };
  // The number of the process that made the file, when the rest of its
  // name is "<pid>.<16 hex digits>" exactly as new_file_name writes it.
  const auto maker = [&](std::string_view rest) -> pid_t {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 10) return 0;
    const std::string_view pid = rest.substr(0, dot);
    const std::string_view random = rest.substr(dot + 1);
    if (!all_of(pid, decimal) || random.size() != kRandomDigits || !all_of(random, hex)) return 0;
    const long number = std::strtol(std::string(pid).c_str(), nullptr, 10);
    return number > 0 && number <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(number)
                                                                     : 0;
  };
  // A replacement names its file only just before the rename, so one that
  // still stands a minute later was left by a run that did not get there.
  constexpr time_t kLeftFor = 60;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const pid_t pid = maker(name.substr(prefix.size()));
    // A process of that number still running may be making it.
    if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only a file of this user's, with no other name, that has been left
    // alone for a while.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
    if (st.st_mtime > now - kLeftFor) continue;
    ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

bool may_give_owner(uid_t owner, gid_t group) {
  if (::geteuid() == 0) return true;
  if (owner != ::geteuid()) return false;
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

std::string overwrite_file(const std::string& path, const WholeFile& read, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return "it cannot be opened for writing (" + last_error() + ")";
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return "it cannot be examined (" + last_error() + ")";
  if (!S_ISREG(st.st_mode) || st.st_dev != read.device || st.st_ino != read.inode) {
    return "it was replaced by another file while it was being changed";
  }
  if (!bytes.empty()) {
    const int error = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(bytes.size()));
    // A file system that cannot claim room ahead is written all the same.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      return "there is no room for it (" + std::string(std::strerror(error)) + ")";
    }
  }
  std::string why;
  std::string_view rest = bytes;
  for (off_t at = 0; why.empty() && !rest.empty();) {
    const ssize_t n = ::pwrite(fd.get(), rest.data(), rest.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? last_error() : "nothing could be written";
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  if (why.empty() && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) {
    why = last_error();
  }
  if (why.empty() && ::fsync(fd.get()) != 0) why = last_error();
  if (!fd.close() && why.empty()) why = last_error();
  return why.empty() ? why : "writing it failed (" + why + ")";
}

}  // namespace vemu
