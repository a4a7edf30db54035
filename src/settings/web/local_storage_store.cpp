#include "settings/web/local_storage_store.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// localStorage may be missing or throw on any access (storage turned off for
// the page); reading then counts as absent. The text comes back as UTF-8
// with its length in bytes, as a stored text may hold a NUL: the readers
// judge the whole text, as they do the settings file's and the registry's.
// clang-format off
EM_JS(char*, vemu_storage_get, (const char* name, int* length), {
  let text = null;
  try {
    text = window.localStorage.getItem(UTF8ToString(name));
  } catch (e) {
    text = null;
  }
  if (text === null) return 0;
  const bytes = lengthBytesUTF8(text) + 1;
  const out = _malloc(bytes);
  stringToUTF8(text, out, bytes);
  HEAP32[length >> 2] = bytes - 1;
  return out;
});

// Writes every item or none: on a refusal the items already written are put
// back (removed when they were absent) and the browser's reason is returned,
// as malloc'ed text; nothing (0) on success.
EM_JS(char*, vemu_storage_set_all, (const char* const* names, const char* const* texts, int count),
      {
        const written = [];
        try {
          const storage = window.localStorage;
          for (let i = 0; i < count; ++i) {
            const name = UTF8ToString(HEAP32[(names >> 2) + i]);
            const text = UTF8ToString(HEAP32[(texts >> 2) + i]);
            written.push([ name, storage.getItem(name) ]);
            storage.setItem(name, text);
          }
          return 0;
        } catch (e) {
          try {
            for (let i = written.length - 1; i >= 0; --i) {
              const name = written[i][0];
              const before = written[i][1];
              if (before === null)
                window.localStorage.removeItem(name);
              else
                window.localStorage.setItem(name, before);
            }
          } catch (ignored) {
          }
          const reason =
              "localStorage refused the settings: " + (e && e.message ? e.message : String(e));
          const bytes = lengthBytesUTF8(reason) + 1;
          const out = _malloc(bytes);
          stringToUTF8(reason, out, bytes);
          return out;
        }
      });
// clang-format on

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

namespace vemu {

std::string LocalStorageStore::item_name(std::string_view app, std::string_view section,
                                         std::string_view key) {
  std::string name(app);
  name += '/';
  name += section;
  name += '/';
  name += key;
  return name;
}

std::string LocalStorageStore::get(std::string_view app, std::string_view section,
                                   std::string_view key, std::string_view default_text) {
  int length = 0;
  const std::unique_ptr<char, FreeText> text(
      vemu_storage_get(item_name(app, section, key).c_str(), &length));
  return text ? std::string(text.get(), static_cast<std::size_t>(length))
              : std::string(default_text);
}

void LocalStorageStore::save(std::string_view app, std::string_view section, std::string_view key,
                             std::string_view text) {
  m_pending.emplace_back(item_name(app, section, key), std::string(text));
}

std::string LocalStorageStore::commit() {
  std::vector<const char*> names;
  std::vector<const char*> texts;
  for (const auto& [name, text] : m_pending) {
    names.push_back(name.c_str());
    texts.push_back(text.c_str());
  }
  const std::unique_ptr<char, FreeText> reason(
      vemu_storage_set_all(names.data(), texts.data(), static_cast<int>(m_pending.size())));
  m_pending.clear();
  return reason ? std::string(reason.get()) : std::string();
}

}  // namespace vemu
