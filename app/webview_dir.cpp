#include "app/webview_dir.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <vector>

#include "app/winhelpers.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"

namespace app {

namespace {

constexpr const wchar_t* kDataFolderValue = L"WEBVIEW2_USER_DATA_FOLDER";

std::string expand(const std::string& value) {
  const std::wstring wide = base::utf16(value);
  const DWORD n = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
  if (n == 0) return value;
  std::wstring out(n, L'\0');
  const DWORD written = ExpandEnvironmentStringsW(wide.c_str(), out.data(), n);
  if (written == 0 || written > n) return value;
  out.resize(written - 1);
  return base::utf8(out);
}

// A string value, or nothing when it is missing or not a string.
std::optional<std::string> stringValue(HKEY key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return base::utf8(data);
}

base::UniqueKey openForChange(HKEY root, const wchar_t* path) {
  base::UniqueKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
    return {};
  return key;
}

void dropEnvironmentValue(HKEY root, const wchar_t* path) {
  base::UniqueKey key = openForChange(root, path);
  if (!key) return;
  auto value = stringValue(key.get(), kDataFolderValue);
  if (value && pointsAtFile(*value)) RegDeleteValueW(key.get(), kDataFolderValue);
}

std::vector<std::wstring> valueNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD length = static_cast<DWORD>(std::size(name));
    const LONG status = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) names.emplace_back(name, length);
  }
  return names;
}

// The policy that names a data folder per executable: ours always goes, the catch-all "*" only
// when it points at a file.
void dropPolicyValues(HKEY root, const std::string& exeName) {
  base::UniqueKey key =
      openForChange(root, L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\UserDataFolder");
  if (!key) return;
  for (const std::wstring& name : valueNames(key.get())) {
    auto value = stringValue(key.get(), name.c_str());
    if (!value) continue;
    const std::string utf8Name = base::utf8(name);
    if (base::equalFold(utf8Name, exeName) || (utf8Name == "*" && pointsAtFile(*value)))
      RegDeleteValueW(key.get(), name.c_str());
  }
}

std::vector<std::string> candidateBases() {
  std::vector<std::string> bases;
  for (const char* name : {"LOCALAPPDATA", "APPDATA", "ProgramData", "TEMP"})
    if (std::string value = base::getEnv(name); !value.empty()) bases.push_back(value);
  wchar_t* home = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &home)) && home && *home)
    bases.push_back(base::joinPath(base::joinPath(base::utf8(home), "AppData"), "Local"));
  CoTaskMemFree(home);
  bases.push_back("C:\\ProgramData");
  return bases;
}

std::string tempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
  return n ? base::utf8(std::wstring_view(buffer, n)) : std::string("C:\\Windows\\Temp");
}

}  // namespace

bool pointsAtFile(const std::string& value) {
  const std::string path(base::trim(expand(value)));
  if (path.empty()) return true;
  const DWORD attributes = GetFileAttributesW(base::utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string webViewDataDir() {
  for (const wchar_t* name :
       {L"WEBVIEW2_USER_DATA_FOLDER", L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
        L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"})
    SetEnvironmentVariableW(name, nullptr);

  dropEnvironmentValue(HKEY_CURRENT_USER, L"Environment");
  dropEnvironmentValue(HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");

  auto path = exePath();
  const std::string exeName = path.ok() ? base::baseName(path.value) : "Tessarune.exe";
  dropPolicyValues(HKEY_CURRENT_USER, exeName);
  dropPolicyValues(HKEY_LOCAL_MACHINE, exeName);

  for (const std::string& base : candidateBases()) {
    const std::string folder = base::joinPath(base, "Tessarune\\WebView2");
    if (!base::makeDirs(folder) && base::writable(folder)) return folder;
  }
  return base::joinPath(tempFolder(), "TessaruneWebView2");
}

}  // namespace app
