#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vemu {

// A file read whole, or why it was not.
struct WholeFile {
  enum class State {
    absent,    // nothing at the path (a link to nothing included)
    read,      // a regular file, all of it in bytes
    unusable,  // something else, too large or not readable: see reason
  };
  State state = State::absent;
  std::string bytes;
  std::string reason;
  mode_t mode = 0;  // of the file read
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;  // names the file has
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the regular file at path, following links, of at most max_bytes.
// Never waits: a FIFO, a device or a socket at the path, or behind a link, is
// opened without blocking and left unread, and never becomes the process's
// terminal.
WholeFile read_whole_file(const std::string& path, std::size_t max_bytes);

// Puts bytes at path with the given mode so that a reader sees either the
// old file whole or the new one whole: writes a new file next to it, makes it
// durable and renames it over the old one. The new file has a name of its
// own kind (see remove_leftover_replacements), never one a user's file might
// have. Returns an empty text, or why it could not; the old file is then
// untouched and no new file is left behind.
std::string replace_file(const std::string& path, std::string_view bytes, mode_t mode);

// Whether this process may give a file it makes this owner and group, as a
// file it replaces had them: root may, others only their own files, and
// only to a group they belong to.
bool may_give_owner(uid_t owner, gid_t group);

// Like replace_file, and the new file gets the owner and group too, which
// may_give_owner must allow.
std::string replace_file_owned(const std::string& path, std::string_view bytes, mode_t mode,
                               uid_t owner, gid_t group);

// Overwrites the regular file `read` came from, at path, with bytes, keeping
// its inode (its other names, its owner): room for the bytes is claimed
// first, so a full disk or a size limit fails before a byte is changed.
// Returns an empty text, or why it could not; a file that is no longer the
// one read is left alone.
std::string overwrite_file(const std::string& path, const WholeFile& read, std::string_view bytes);

// Removes the new files that replacements of path left behind when they were
// killed between naming the new file and the rename. A file goes only when
// it is one of those for sure: its name is replace_file's own
// ("<path>.~vemu-new.<pid>.<16 hex digits>", which no user writes), the
// process of that number has ended, and it is a regular file of this user
// with no other name, unchanged for a minute. Any other file stays, whatever
// its name. Call it only while no other replacement of path can be under way
// (under the lock of the file being replaced).
void remove_leftover_replacements(const std::string& path);

// Writes bytes into what lies at path when that is no regular file (a
// device, a FIFO a reader has open: /dev/stdout in a pipe), without creating
// anything. Returns an empty text, or why it could not.
std::string write_into(const std::string& path, std::string_view bytes);

// The path a replacement goes to: path itself, or where the symbolic link at
// path leads, so that a file linked into place stays where it is kept.
// Empty, with why set, when the link cannot be followed.
std::string replacement_target(const std::string& path, std::string& why);

// The file mode a new file gets under the process's umask.
mode_t new_file_mode();

// A size for a message: "1 MiB", or a number of bytes.
std::string size_text(std::size_t bytes);

// Why the last system call failed.
std::string last_error();

}  // namespace vemu
