// Test helper: replaces a key under HKEY_CURRENT_USER with an empty volatile
// key. The registry makes no non-volatile key below a volatile one, so the
// settings' sections cannot be created under it: a save there fails. The key
// lasts while the Wine server runs.
//   vemu-test-volatile-key 'Software\Kalodrin'
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: vemu-test-volatile-key KEY\n", stderr);
    return 2;
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, argv[1]);
  HKEY key = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, argv[1], 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "vemu-test-volatile-key: cannot create the key (error %ld)\n",
                 static_cast<long>(status));
    return 1;
  }
  RegCloseKey(key);
  return 0;
}
