#include "update/cleanup.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/files.h"
#include "base/handle.h"
#include "base/tree.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/program.h"
#include "update/copies.h"
#include "update/version.h"

namespace update {

namespace {

constexpr const char* kStandardName = "Tessarune.exe";
constexpr const char* kTempName = "Tessarune.update.tmp";
constexpr int kWalkDepth = 3;

constexpr std::array<std::string_view, 6> kDownloadEndings = {
    ".crdownload", ".part", ".opdownload", ".partial", ".download", ".tmp"};

// A file as the file system knows it, so that another path to the running file is known.
std::optional<std::array<DWORD, 3>> identityOf(const std::string& path) {
  base::UniqueHandle file(CreateFileW(base::utf16(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return std::array<DWORD, 3>{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<std::string_view> downloadEnding(const std::string& lowerName) {
  for (auto ending : kDownloadEndings)
    if (lowerName.ends_with(ending)) return ending;
  return std::nullopt;
}

}  // namespace

cleanupResult cleanupOldVersions(const CleanupContext& context) {
  cleanupResult result;
  result.removed.emplace();
  result.kept.emplace();
  auto& removed = *result.removed;
  auto& kept = *result.kept;
  auto exe = context.exePath();
  if (!exe.ok()) return result;
  const std::string running = exe.value;
  const std::string folder = base::dirOf(running);

  for (const std::string& leftover : {running + ".old", base::joinPath(folder, kTempName)})
    if (base::isFile(leftover) && removeWithRetry(leftover))
      removed.push_back(base::baseName(leftover));

  if (context.closeOldCopies) context.closeOldCopies(running);

  const auto ownIdentity = identityOf(running);
  std::set<std::string> visited;
  auto visit = [&](const base::HeldFolder& in, const base::TreeEntry& entry) {
    const std::string& path = entry.path;
    const std::string key = pathKey(path);
    if (key == pathKey(running) || !visited.insert(key).second) return;
    const std::string name = base::baseName(path);
    const std::string lowerName = base::lower(name);
    if (lowerName.size() > 8 && lowerName.starts_with("tessarune") && downloadEnding(lowerName)) {
      if (removeWithRetry(in, entry)) removed.push_back(name + " (unfinished download)");
      return;
    }
    if (!lowerName.ends_with(".exe") && !lowerName.ends_with(".exe.old")) return;
    const auto version = tessaruneVersionOf(path);
    if (!version) return;
    // The running file reached through another path (a link or another drive letter).
    if (ownIdentity && identityOf(path) == ownIdentity) return;
    if (newer(*version, core::kVersion)) {
      kept.push_back(name + " (newer, " + *version + ")");
    } else if (removeWithRetry(in, entry)) {
      removed.push_back(name + " (" + *version + ")");
    } else {
      kept.push_back(name + " (open right now)");
    }
  };
  for (const auto& known : knownFolders(context.exePath)) walkExes(known, kWalkDepth, visit);

  for (auto& text : cleanRecycleBin()) removed.push_back(std::move(text));
  for (auto& text : cleanShortcuts()) removed.push_back(std::move(text));
  removeWingetLeftovers();
  for (auto& text : removeOldProfile()) removed.push_back(std::move(text));

  const std::string standard = base::joinPath(folder, kStandardName);
  if (!base::equalFold(base::baseName(running), kStandardName) && !base::pathExists(standard) &&
      MoveFileExW(base::utf16(running).c_str(), base::utf16(standard).c_str(), 0)) {
    result.renamed = kStandardName;
    if (context.renamed) context.renamed(standard);
  }

  if (!removed.empty()) core::logActivity("Removed old versions", base::join(removed, ", "));
  return result;
}

}  // namespace update
