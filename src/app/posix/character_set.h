#pragma once

namespace vemu {

// Makes the C library's character set UTF-8 where the locale that the
// environment names has another one or none (LANG unset, as on a freshly
// installed system); the locale's other categories stay as they are. Qt 6
// takes every text as UTF-8 whatever the locale, but Xlib encodes a window's
// older name (WM_NAME, read by window managers and tools that know no
// _NET_WM_NAME) in the C library's character set: under the plain C locale it
// would label the caption's UTF-8 bytes as Latin-1. To be called once Qt has
// applied the environment's locale, which its application object does as it
// is made. Where the system has no UTF-8 locale at all, nothing changes.
void use_utf8_characters();

}  // namespace vemu
