/*
 * Reads go straight to the registry, while writes wait in a queue until commit() carries them out
 * in the order they were saved. get() never looks at that queue, so a text saved but not yet
 * committed is not seen by it. commit() reads each value's present text just before overwriting
 * it, and undoes a failed run from those records. Names and texts arrive as UTF-8 and are widened
 * for the registry calls.
 */
#include "settings/win32/registry_store.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "settings/win32/text.h"

namespace vemu {

namespace {

// A value's text, or nothing when the value is absent or not a string.
std::optional<std::wstring> read_string(const std::wstring& path, const std::wstring& name) {
  DWORD bytes = 0;
  const DWORD flags = RRF_RT_REG_SZ;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), flags, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The value may change between the two calls; try again with its new size.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // One character more than the reported size: 8 bytes give 5 characters, offered as 10 bytes.
    // When that is still too small, the call leaves the needed size in bytes for the next attempt.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), flags,
                                        nullptr, text.data(), &bytes);
    if (status == ERROR_SUCCESS) {
      // The size now includes the terminator, which must not stay in the text: "abc" comes back as
      // 8 bytes, 4 characters, and is cut to 3.
      text.resize(bytes / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
    if (status != ERROR_MORE_DATA) return std::nullopt;
  }
  return std::nullopt;
}

// Writes one string value, creating the key when needed. Returns the error.
LSTATUS write_string(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // A REG_SZ size is in bytes and counts the terminator, so "abc" is written as 8.
  status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

void delete_value(const std::wstring& path, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
}

}  // namespace

std::wstring RegistryStore::key_path(std::string_view app, std::string_view section) const {
  return m_root + L"\\" + widen(app) + L"\\" + widen(section);
}

std::string RegistryStore::get(std::string_view app, std::string_view section, std::string_view key,
                               std::string_view default_text) {
  // A value that exists but is empty is returned as empty; the default is not used for it.
  if (auto text = read_string(key_path(app, section), widen(key))) return narrow(*text);
  return std::string(default_text);
}

void RegistryStore::save(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view text) {
  m_pending.push_back(
      {std::string(app), std::string(section), std::string(key), std::string(text)});
}

std::string RegistryStore::commit() {
  // The queue is emptied before anything is written, so after a failure the settings must be saved
  // again before another commit.
  std::vector<Pending> pending = std::exchange(m_pending, {});
  struct Earlier {
    std::wstring path, name;
    std::optional<std::wstring> text;
  };
  // Undoing in reverse matters when one value was saved twice: going from "1" to "2" to "3", it is
  // put back to "2" and then to "1".
  std::vector<Earlier> written;
  for (const Pending& p : pending) {
    const std::wstring path = key_path(p.app, p.section);
    const std::wstring name = widen(p.key);
    std::optional<std::wstring> earlier = read_string(path, name);
    const LSTATUS status = write_string(path, name, widen(p.text));
    if (status != ERROR_SUCCESS) {
      // Put back what this commit had already changed, latest first.
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (it->text) {
          write_string(it->path, it->name, *it->text);
        } else {
          delete_value(it->path, it->name);
        }
      }
      return "cannot write HKEY_CURRENT_USER\\" + narrow(path) + "\\" + p.key + ": " +
             system_message(static_cast<DWORD>(status));
    }
    written.push_back({path, name, std::move(earlier)});
  }
  return {};
}

}  // namespace vemu
