#include "settings/win32/registry_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/settings.h"
#include "settings/win32/text.h"
#include "support/setting_values.h"

namespace {

using vemu::test::values;

// Each test works under a key of its own below HKCU\Software, removed again
// at the end, so the user's real settings are never touched.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart, and the test name keeps
    // the tests of one program apart.
    m_root = L"Software\\VemuTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             vemu::widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left this key behind under a reused process id. The result is
    // ignored because the key is normally absent.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str()); }

  // The raw value under root\app\section: its type and text.
  std::optional<std::pair<DWORD, std::wstring>> raw(const std::wstring& sub,
                                                    const std::wstring& name) {
    const std::wstring path = m_root + L"\\" + sub;
    DWORD type = 0;
    wchar_t buffer[256] = {};
    // One wchar_t is held back: registry text may be stored without its terminator, and the zeroed
    // last element then still ends the string. Text too long for the remaining 255 characters
    // makes the query fail, which gives std::nullopt.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != 0) {
      return std::nullopt;
    }
    const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, std::wstring(buffer));
  }

  // The caller chooses type and size, so a test can store what the store's own writer would not.
  // For text, bytes must include the terminator: "120.5" takes (5 + 1) * 2 = 12 bytes.
  void put_raw(const std::wstring& sub, const std::wstring& name, DWORD type, const void* data,
               DWORD bytes) {
    const std::wstring path = m_root + L"\\" + sub;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  std::wstring m_root;
};

TEST_F(RegistryStoreTest, AbsentKeysGiveTheDefaultAndTheReadersTheirDefaults) {
  vemu::RegistryStore store(m_root);
  EXPECT_EQ(store.get("Kalodrin", "Object", "Object", "0"), "0");
  const vemu::SceneParams p = vemu::read_scene_params(store);
  EXPECT_EQ(p.obj_count, 100);
  EXPECT_EQ(p.per_count, 10);
  EXPECT_EQ(p.co_level, 128);
}

TEST_F(RegistryStoreTest, WriterCreatesTheKeysWithStringValuesOfDecimalText) {
  vemu::RegistryStore store(m_root);
  ASSERT_EQ(vemu::write_dialog_values(store, values(120, 5, 200)), "");
  const auto obj = raw(L"Kalodrin\\Object", L"Object");
  const auto per = raw(L"Kalodrin\\Object", L"Per");
  const auto co = raw(L"Kalodrin\\Color", L"Co");
  ASSERT_TRUE(obj && per && co);
  EXPECT_EQ(*obj, std::make_pair(DWORD{REG_SZ}, std::wstring(L"120")));
  EXPECT_EQ(*per, std::make_pair(DWORD{REG_SZ}, std::wstring(L"5")));
  EXPECT_EQ(*co, std::make_pair(DWORD{REG_SZ}, std::wstring(L"200")));

  // A new store, as at the next start, reads them back.
  vemu::RegistryStore again(m_root);
  EXPECT_EQ(vemu::read_dialog_values(again, "."), values(120, 5, 200));
  const vemu::SceneParams p = vemu::read_scene_params(again);
  EXPECT_EQ(p.obj_count, 120);
  EXPECT_EQ(p.per_count, 5);
  EXPECT_EQ(p.co_level, 200);
}

TEST_F(RegistryStoreTest, HandEditedValuesGoThroughTheReadersRules) {
  const std::wstring text = L"120.5";
  put_raw(L"Kalodrin\\Object", L"Object", REG_SZ, text.c_str(),
          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  // A number stored as a DWORD is not the text the readers expect: default.
  const DWORD number = 30;
  put_raw(L"Kalodrin\\Object", L"Per", REG_DWORD, &number, sizeof number);
  const std::wstring japanese = L"\u660e\u308b\u3055";
  put_raw(L"Kalodrin\\Color", L"Co", REG_SZ, japanese.c_str(),
          static_cast<DWORD>((japanese.size() + 1) * sizeof(wchar_t)));

  vemu::RegistryStore store(m_root);
  EXPECT_EQ(store.get("Kalodrin", "Object", "Per", "0"), "0");
  EXPECT_EQ(store.get("Kalodrin", "Color", "Co", "0"), "\u660e\u308b\u3055");
  const vemu::SceneParams p = vemu::read_scene_params(store);
  // The fraction survives reading, while the DWORD and the text without a number fall back to 10
  // and 128.
  EXPECT_EQ(p.obj_count, 120.5);
  EXPECT_EQ(p.per_count, 10);
  EXPECT_EQ(p.co_level, 128);
}

// The registry refuses a non-volatile key below a volatile one, so a section
// below a volatile key cannot be written, while the others can.
void make_volatile_key(const std::wstring& path) {
  // RegCreateKeyExW would just open an existing key and ignore the volatile option, so the old key
  // has to go first.
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryStoreTest, AFailedCommitSaysWhyAndPutsBackWhatItHadWritten) {
  {
    vemu::RegistryStore store(m_root);
    ASSERT_EQ(vemu::write_dialog_values(store, values(150, 20, 100)), "");
  }
  make_volatile_key(m_root + L"\\Kalodrin\\Color");

  vemu::RegistryStore store(m_root);
  store.save("Kalodrin", "Object", "Object", "60");
  store.save("Kalodrin", "Color\\Sub", "Co", "70");
  const std::string reason = store.commit();
  EXPECT_NE(reason, "");
  EXPECT_NE(reason.find("HKEY_CURRENT_USER\\"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Color\\Sub"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  // The value written before the failure is back as it was.
  EXPECT_EQ(store.get("Kalodrin", "Object", "Object", "0"), "150");
}

TEST_F(RegistryStoreTest, AFailedCommitRemovesAValueThatWasNotThereBefore) {
  make_volatile_key(m_root + L"\\Kalodrin\\Color");
  vemu::RegistryStore store(m_root);
  store.save("Kalodrin", "Object", "Per", "7");
  store.save("Kalodrin", "Color\\Sub", "Co", "70");
  EXPECT_NE(store.commit(), "");
  // The default "none" shows that the value is gone: a leftover 7 or an empty text would both
  // differ from it.
  EXPECT_EQ(store.get("Kalodrin", "Object", "Per", "none"), "none");
}

}  // namespace
