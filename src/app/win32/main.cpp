// The Windows start-up: vemu.scr as the system's screen-saver facility starts
// it ("/s" to run, "/c" to configure, "/p <window>" to preview).
#include <windows.h>

// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

#include "app/mode.h"
#include "app/start_saver.h"
#include "app/win32/command_line.h"
#include "settings/win32/form2.h"
#include "settings/win32/registry_store.h"
#include "settings/win32/text.h"
#include "window/end_program.h"
#include "window/win32/form1.h"

namespace {

// Held for the whole saver run, and while the dialog is open; the system
// drops it when the process ends, however it ends. Local\ keeps it to this
// user's session.
constexpr wchar_t kSaverMutex[] = L"Local\\Kalodrin.Vemu.Saver";

int run_saver(HINSTANCE instance) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kSaverMutex);
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  // Without the mutex nobody can be told apart, so the saver runs alone as if
  // it had it.

  vemu::RegistryStore store;
  vemu::SaverStart saver(store);

  vemu::Form1 form1(instance);
  if (!form1.show()) return 1;
  saver.run(form1.measures(), form1);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The manifest makes the program aware of each monitor's resolution
  // (device pixels for the saver, real twips for the dialog) and asks for the
  // themed controls, which are registered here.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // The argument text comes from the whole command line rather than from the
  // runtime's split, which drops every blank after the program's name.
  const std::string text = vemu::narrow(vemu::argument_text_of(GetCommandLineW()));
  switch (vemu::mode_of(text)) {
    case vemu::Mode::configure: {
      // The open dialog counts as a running instance, so that no saver
      // starts over it; the dialog itself opens whatever the mutex says.
      CreateMutexW(nullptr, FALSE, kSaverMutex);
      vemu::RegistryStore store;
      vemu::Form2 form2(instance, store, vemu::end_process);
      vemu::end_process(form2.show_modal());
    }
    case vemu::Mode::preview:
      return 0;
    case vemu::Mode::saver:
      return run_saver(instance);
  }
  return 0;
}
