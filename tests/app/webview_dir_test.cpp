#include <windows.h>

#include <gtest/gtest.h>

#include "app/webview_dir.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"

namespace {

using testsupport::EnvOverride;
using testsupport::ScratchDir;

constexpr const wchar_t* kMachineEnvironment =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

void setValue(HKEY root, const wchar_t* path, const std::string& value) {
  base::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  const std::wstring data = base::utf16(value);
  ASSERT_EQ(RegSetValueExW(key.get(), L"WEBVIEW2_USER_DATA_FOLDER", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

bool hasValue(HKEY root, const wchar_t* path) {
  base::UniqueKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExW(key.get(), L"WEBVIEW2_USER_DATA_FOLDER", nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

void removeValue(HKEY root, const wchar_t* path) {
  base::UniqueKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
    RegDeleteValueW(key.get(), L"WEBVIEW2_USER_DATA_FOLDER");
}

TEST(WebViewDataDir, DeletesStoredDataFoldersThatPointAtAFileAndKeepsTheOthers) {
  ScratchDir dir("webview-values");
  testsupport::writeText(dir.file("a-file"), "x");
  base::makeDirs(dir.file("a-folder"));
  struct Case {
    std::string value;
    bool kept;
  };
  const Case cases[] = {
      {dir.file("a-file"), false},
      {dir.file("a-folder"), true},
      {dir.file("missing"), true},
      {"   ", false},  // empty once trimmed
  };
  for (const auto& c : cases) {
    for (auto [root, path] : {std::pair{HKEY_LOCAL_MACHINE, kMachineEnvironment},
                              std::pair{HKEY_CURRENT_USER, L"Environment"}}) {
      setValue(root, path, c.value);
      app::webViewDataDir();
      EXPECT_EQ(hasValue(root, path), c.kept) << "'" << c.value << "'";
      removeValue(root, path);
    }
  }
}

TEST(WebViewDataDir, DropsThePolicyForThisProgramAndACatchAllThatPointsAtAFile) {
  ScratchDir dir("webview-policy");
  testsupport::writeText(dir.file("a-file"), "x");
  const wchar_t* policy = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\UserDataFolder";
  base::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, policy, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  auto set = [&](const wchar_t* name, const std::string& value) {
    const std::wstring data = base::utf16(value);
    RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  };
  auto has = [&](const wchar_t* name) {
    return RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  };
  set(L"APP_TESTS.EXE", dir.path());  // this program, whatever it holds
  set(L"other.exe", dir.file("a-file"));
  set(L"*", dir.path());
  app::webViewDataDir();
  EXPECT_FALSE(has(L"APP_TESTS.EXE"));
  EXPECT_TRUE(has(L"other.exe"));
  EXPECT_TRUE(has(L"*"));
  set(L"*", dir.file("a-file"));
  app::webViewDataDir();
  EXPECT_FALSE(has(L"*"));
  key.reset();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2");
}

TEST(WebViewDataDir, PointsAtFileExpandsEnvironmentReferences) {
  ScratchDir dir("webview-expand");
  testsupport::writeText(dir.file("profile"), "x");
  EnvOverride where("TESSARUNE_TEST_WV", dir.path());
  EXPECT_TRUE(app::pointsAtFile(" %TESSARUNE_TEST_WV%\\profile "));
  EXPECT_FALSE(app::pointsAtFile("%TESSARUNE_TEST_WV%"));
}

TEST(WebViewDataDir, ClearsTheProcessOverridesAndUsesLocalAppData) {
  EnvOverride folder("WEBVIEW2_USER_DATA_FOLDER", "C:\\somewhere");
  EnvOverride browser("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "C:\\browser");
  const std::string chosen = app::webViewDataDir();
  EXPECT_EQ(chosen, base::getEnv("LOCALAPPDATA") + "\\Tessarune\\WebView2");
  EXPECT_TRUE(base::isDir(chosen));
  EXPECT_EQ(base::getEnv("WEBVIEW2_USER_DATA_FOLDER"), "");
  EXPECT_EQ(base::getEnv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), "");
}

TEST(WebViewDataDir, FallsThroughToAppDataWhenLocalAppDataCannotHoldTheFolder) {
  ScratchDir dir("webview-fallthrough");
  // A file where the folder's first part must go: the folder can never be made there.
  testsupport::writeText(dir.file("local\\Tessarune"), "in the way");
  EnvOverride local("LOCALAPPDATA", dir.file("local"));
  EnvOverride roaming("APPDATA", dir.file("roaming"));
  EXPECT_EQ(app::webViewDataDir(), dir.file("roaming") + "\\Tessarune\\WebView2");
}

}  // namespace
