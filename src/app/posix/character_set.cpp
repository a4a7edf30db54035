#include "app/posix/character_set.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>

namespace vemu {

void use_utf8_characters() {
  const char* set = ::nl_langinfo(CODESET);
  if (set != nullptr && (::strcasecmp(set, "UTF-8") == 0 || ::strcasecmp(set, "utf8") == 0)) {
    return;
  }
  // Part of the C library itself on Debian: no locale needs to be installed.
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace vemu
