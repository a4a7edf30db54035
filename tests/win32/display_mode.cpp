// Test helper: changes the display's resolution as a user would in the
// display settings, and prints the size the system reports afterwards.
//   vemu-test-display-mode WIDTH HEIGHT
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: vemu-test-display-mode WIDTH HEIGHT\n", stderr);
    return 2;
  }
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(std::wcstol(argv[1], nullptr, 10));
  mode.dmPelsHeight = static_cast<DWORD>(std::wcstol(argv[2], nullptr, 10));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    std::fprintf(stderr, "vemu-test-display-mode: the change was refused (%ld)\n", result);
    return 1;
  }
  std::printf("%dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return 0;
}
