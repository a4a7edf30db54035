// The ~/.xscreensaver file read, changed by the list editor and put back
// whole, with the system calls.

#include "app/posix/xscreensaver_file.h"

#include <optional>
#include <string_view>

#include "app/printable.h"
#include "app/xscreensaver_list.h"
#include "system/posix/whole_file.h"

namespace vemu {
namespace {

// Far beyond any list of savers; a larger file is not XScreenSaver's.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// XScreenSaver's defaults, from the first of the files that reads.
std::string app_defaults_text(const std::vector<std::string>& paths) {
  // A file that cannot be read is passed over silently; one that reads ends the search even when
  // it is empty. With none readable the result is an empty text.
  for (const std::string& path : paths) {
    WholeFile file = read_whole_file(path, kMaxFileBytes);
    if (file.state == WholeFile::State::read) return std::move(file.bytes);
  }
  return {};
}

}  // namespace

int change_xscreensaver_list(XssChange change, const std::string& home,
                             const std::vector<std::string>& app_defaults, std::FILE* out,
                             std::FILE* err) {
  if (home.empty()) {
    std::fprintf(err,
                 "vemu: no home folder (HOME is not an absolute path), so no ~/.xscreensaver\n");
    return 1;
  }
  const std::string path = home + "/.xscreensaver";
  const std::string shown = printable(path, 200);
  WholeFile file = read_whole_file(path, kMaxFileBytes);
  if (file.state == WholeFile::State::unusable) return left_as_it_is(err, path, file.reason);
  const bool exists = file.state == WholeFile::State::read;

  XssEdit edit;
  if (change == XssChange::add) {
    edit = add_vemu_to(exists ? std::optional<std::string_view>(file.bytes) : std::nullopt,
                       app_defaults_text(app_defaults));
  } else if (exists) {
    edit = remove_vemu_from(file.bytes);
  } else {
    edit.kind = XssEdit::Kind::not_in;
  }

  switch (edit.kind) {
    case XssEdit::Kind::refused:
      if (!exists) {
        std::fprintf(err, "vemu: %s was not created: %s\n", shown.c_str(), edit.why.c_str());
        return 1;
      }
      return left_as_it_is(err, path, edit.why);
    case XssEdit::Kind::already_in:
      std::fprintf(out, "vemu: Vemu is already in the savers of %s%s; nothing changed\n",
                   shown.c_str(),
                   edit.off ? " (turned off: turn it on in xscreensaver-settings)" : "");
      return 0;
    case XssEdit::Kind::not_in:
      std::fprintf(out, "vemu: Vemu is not in the savers of %s; nothing changed\n", shown.c_str());
      return 0;
    case XssEdit::Kind::added:
    case XssEdit::Kind::created:
    case XssEdit::Kind::removed:
      break;
  }
  if (edit.text.size() > kMaxFileBytes)
    return left_as_it_is(err, path, "it would grow beyond 1 MiB");
  // A ~/.xscreensaver linked in from elsewhere stays there; a link to
  // nothing is left as it is, as the settings file's is.
  std::string why;
  const std::string target = replacement_target(path, why);
  if (target.empty()) return left_as_it_is(err, path, why);
  why = replace_file(target, edit.text, exists ? file.mode : new_file_mode());
  if (!why.empty()) {
    if (!exists) {
      std::fprintf(err, "vemu: %s was not created: %s\n", shown.c_str(), why.c_str());
      return 1;
    }
    return left_as_it_is(err, path, why);
  }
  switch (edit.kind) {
    case XssEdit::Kind::created:
      std::fprintf(out, "vemu: created %s with XScreenSaver's default savers and Vemu\n",
                   shown.c_str());
      break;
    case XssEdit::Kind::removed:
      std::fprintf(out, "vemu: took Vemu out of the savers of %s%s\n", shown.c_str(),
                   edit.unselected ? "; it was the selected saver, and now none is (XScreenSaver "
                                     "then picks one at random)"
                                   : "");
      break;
    default:
      std::fprintf(out, "vemu: added Vemu to the savers of %s\n", shown.c_str());
      break;
  }
  return 0;
}

}  // namespace vemu
