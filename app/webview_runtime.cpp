#include "app/webview_runtime.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <array>
#include <optional>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "sdk/webview2/webview2.h"

namespace app {

namespace {

using Version = std::array<unsigned long, 4>;

std::optional<Version> parseVersion(const std::string& text) {
  Version parts{};
  size_t part = 0, start = 0;
  for (;;) {
    const size_t end = text.find('.', start);
    const std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    if (piece.empty() || piece.size() > 9 || part == parts.size()) return std::nullopt;
    for (char c : piece)
      if (c < '0' || c > '9') return std::nullopt;
    parts[part++] = std::stoul(piece);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string readString(HKEY root, const wchar_t* path, const wchar_t* name) {
  if (!root) return {};
  base::UniqueKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size > 4096)
    return {};
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS)
    return {};
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return std::string(base::trim(base::utf8(data)));
}

}  // namespace

bool versionAtLeast(const std::string& version, const std::string& minimum) {
  const auto have = parseVersion(version);
  const auto need = parseVersion(minimum);
  return have && need && *have >= *need;
}

bool trustedRuntimeFolder(const std::string& folder) {
  if (folder.empty() || folder.find("..") != std::string::npos) return false;
  std::string clean = folder;
  for (char& c : clean)
    if (c == '/') c = '\\';
  for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64}) {
    wchar_t* root = nullptr;
    std::string base;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &root)) && root) base = base::utf8(root);
    CoTaskMemFree(root);
    if (!base.empty() && base::startsWithFold(clean, base + "\\")) return true;
  }
  return false;
}

RuntimeLookup findRuntime(HKEY machine, HKEY user) {
  RuntimeLookup best;
  const std::string location =
      readString(machine, webview2::kMachineClientKey, webview2::kLocationValue);
  const std::string registered =
      readString(machine, webview2::kMachineClientKey, webview2::kVersionValue);
  const std::string folders[] = {
      readString(machine, webview2::kMachineClientStateKey, webview2::kFolderValue),
      location.empty() || registered.empty() ? std::string()
                                             : base::joinPath(location, registered)};
  for (std::string folder : folders) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    const std::string version = base::baseName(folder);
    const auto parsed = parseVersion(version);
    if (!parsed || *parsed == Version{}) continue;
    const DWORD library =
        GetFileAttributesW(base::utf16(base::joinPath(folder, webview2::kRuntimeLibrary)).c_str());
    if (library == INVALID_FILE_ATTRIBUTES || (library & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!versionAtLeast(version, webview2::kMinimumRuntime)) {
      best.state = RuntimeState::tooOld;
      best.version = version;
      continue;
    }
    return {RuntimeState::found, version, folder};
  }
  if (best.state == RuntimeState::tooOld) return best;
  const std::string perUser = readString(user, webview2::kUserClientKey, webview2::kVersionValue);
  if (const auto parsed = parseVersion(perUser); parsed && *parsed != Version{})
    return {RuntimeState::perUserOnly, perUser, {}};
  return best;
}

}  // namespace app
