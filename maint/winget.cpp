#include "maint/winget.h"

#include <windows.h>

#include <shlobj.h>

#include <array>
#include <cstdlib>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "system/listing.h"

namespace maint {

namespace {

// App Installer's package folders are named <family name>_<version>_<architecture>__<publisher id>.
constexpr std::string_view kPrefix = "Microsoft.DesktopAppInstaller_";
constexpr std::string_view kSuffix = "_x64__8wekyb3d8bbwe";

using Version = std::array<unsigned long, 4>;

// The four numbers of a package version ("1.22.10661.0"); false for anything else.
bool parseVersion(std::string_view text, Version& out) {
  const auto parts = base::split(text, '.');
  if (parts.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part.size() > 5 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out[i] = std::strtoul(part.c_str(), nullptr, 10);
  }
  return true;
}

std::string programFiles() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path)) && path)
    folder = base::utf8(path);
  CoTaskMemFree(path);
  return folder;
}

// Names of the folders in `folder`, links left out.
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const sys::folderEntry& entry : sys::listFolder(folder))
    if (entry.dir) names.push_back(base::baseName(entry.path));
  return names;
}

// A plain file: present, not a folder and not a link or alias.
bool plainFile(const std::string& path) {
  return !sys::isLinkOrMissing(path) && !base::isDir(path);
}

}  // namespace

std::string newestAppInstallerFolder(const std::vector<std::string>& names) {
  std::string best;
  Version bestVersion{};
  for (const auto& name : names) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || !base::startsWithFold(name, kPrefix) ||
        !base::equalFold(std::string_view(name).substr(name.size() - kSuffix.size()), kSuffix))
      continue;
    Version version;
    const auto middle = std::string_view(name).substr(
        kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!parseVersion(middle, version)) continue;
    if (best.empty() || version > bestVersion) {
      best = name;
      bestVersion = version;
    }
  }
  return best;
}

base::Result<std::string> appInstallerWinget() {
  const std::string root = programFiles();
  if (!root.empty()) {
    const std::string apps = base::joinPath(root, "WindowsApps");
    const std::string folder = newestAppInstallerFolder(folderNames(apps));
    if (!folder.empty()) {
      const std::string path = base::joinPath(base::joinPath(apps, folder), "winget.exe");
      if (plainFile(path)) return {path, {}};
    }
  }
  return base::fail<std::string>("couldn't find winget in App Installer's folder");
}

}  // namespace maint
