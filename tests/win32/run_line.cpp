// Test helper: starts a program from a whole command line, unchanged, as
// Windows does with a registered string (an Uninstall key's
// UninstallString), and as a shell cannot through Wine, which quotes every
// argument that holds a space: NSIS reads /D= and _?= only unquoted. Waits
// for the program and ends with its exit status.
//   vemu-test-run-line '"C:\path\uninstall.exe" /S _?=C:\path'
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: vemu-test-run-line COMMAND-LINE\n", stderr);
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, argv[1], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "vemu-test-run-line: cannot start it (error %lu)\n", GetLastError());
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
