#pragma once

#include <cstdint>
#include <string>

#include "app/start_saver.h"
#include "settings/store.h"

namespace vemu {

// The starts that run on Qt, for the Linux main, which chooses among them,
// the Wayland shell and the end at once without seeing Qt itself.
//
// Each first makes sure that Qt will find a display: where it would not
// (Qt's own answer is an abort with a core dump), it says so in one line,
// "vemu: cannot open display ...", and the program ends with status 1. Where
// XDG_RUNTIME_DIR is relative or unset, Qt is handed a private folder of the
// user's instead (`lock_folder`, the instance locks' folder, or else none),
// which it will neither make in the working folder nor warn about.

// A preview request: nothing is drawn and Qt is not started, but like every
// start it is refused where there is no display. The exit status.
int answer_preview();

// The settings dialog on `store`, modal and with no owner window; the saver
// window is never shown. Set and Cancel end the program themselves; the
// close box ends it once the dialog has closed.
[[noreturn]] void run_dialog(char* program_name, SettingsStore& store,
                             const std::string& lock_folder);

// The full-screen saver: Form1 on the primary screen, every other screen
// covered black, the keyboard and the pointer grabbed. A saver that nobody
// could see or no key could end does not run: a Qt platform that shows no
// window on the screen (refused before Qt starts, since one of them, "vnc",
// opens a network port), a display that is not 24 or 32-bit TrueColor, a
// screen scale that makes no sense, a window that does not come up at the
// screen's size. Each ends the program with one line and status 1. Otherwise
// the process ends from Form1's input handlers; returns 0 only if the window
// is closed from outside.
int run_full_screen(char* program_name, SaverStart& saver, const std::string& lock_folder);

// The saver inside a host's window (XScreenSaver, xsecurelock, a settings
// preview), always on X. The host owns the input and ends the saver with
// SIGTERM, which ends the process by that signal. Returns an exit status
// only when the saver cannot start: 1 with a one-line message when there is
// no such window, or one the saver cannot draw into (a depth or colour it
// cannot show, too large for the memory), or the screens' scale makes no
// sense. A window on another screen of the display than DISPLAY names is
// drawn into on its own screen.
int run_in_host(char* program_name, std::uint32_t window_id, SaverStart& saver);

}  // namespace vemu
