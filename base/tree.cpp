#include "base/tree.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <climits>
#include <thread>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"

namespace base {

bool TreeEntry::folder() const {
  return attributes & FILE_ATTRIBUTE_DIRECTORY;
}

bool TreeEntry::link() const {
  return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
}

namespace {

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Opens the file or folder at path as itself: a link is opened as the link, not what it leads to.
HANDLE openAsItself(const std::string& path, DWORD access, DWORD share) {
  return CreateFileW(utf16(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

struct HandleFacts {
  DWORD attributes = 0;
  uint64_t id = 0;
};

// The file index alone, as the folder listing gives it. GetFileInformationByHandle would answer
// it too, but it also asks the volume for its serial number, which costs more than the rest of
// a folder's visit (a round trip to the mount manager under Wine) and tells nothing here: the
// entry and its folder are on one volume.
Result<HandleFacts> factsOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
    return {{}, lastError()};
  IO_STATUS_BLOCK io{};
  FILE_INTERNAL_INFORMATION internal{};
  const NTSTATUS status =
      NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
  if (status < 0) return {{}, winError(RtlNtStatusToDosError(status))};
  return {HandleFacts{tag.FileAttributes, static_cast<uint64_t>(internal.IndexNumber.QuadPart)},
          {}};
}

bool gone(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

const Error kChanged("it was replaced while the folder was being cleaned");

// Whether the opened handle is the entry that was listed: the same file, a link only when the
// listing showed one. Some systems (Wine among them) open what a link leads to even when asked
// for the link itself; the file index then differs from the listed one.
Error sameAsListed(HANDLE handle, const TreeEntry& entry) {
  auto facts = factsOf(handle);
  if (!facts.ok()) return facts.error;
  const bool link = facts.value.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  if (facts.value.id != entry.id || link != entry.link()) return kChanged;
  return {};
}

void pause(const Attempts& attempts, int done) {
  if (done + 1 < attempts.count) std::this_thread::sleep_for(attempts.pause);
}

void walkIn(const HeldFolder& folder, int depth, const TreeVisit& visit) {
  auto entries = folder.entries();
  for (const TreeEntry& entry : entries.value) {
    const bool wanted = visit(folder, entry);
    if (!wanted || depth <= 0 || !entry.folder() || entry.link()) continue;
    if (auto inner = folder.enter(entry); inner.ok()) walkIn(inner.value, depth - 1, visit);
  }
}

Error emptyIn(const HeldFolder& folder) {
  auto entries = folder.entries();
  Error first = entries.error;
  auto note = [&](Error e) {
    if (e && !first) first = std::move(e);
  };
  for (const TreeEntry& entry : entries.value) {
    if (!entry.folder() || entry.link()) {
      note(folder.removeFile(entry));
      continue;
    }
    auto inner = folder.enter(entry);
    if (!inner.ok()) {
      note(inner.error);
      continue;
    }
    note(emptyIn(inner.value));
    note(inner.value.removeSelf());
  }
  return first;
}

}  // namespace

Result<HeldFolder> HeldFolder::open(const std::string& path) {
  return hold(path, kFolderAccess);
}

Result<std::vector<TreeEntry>> HeldFolder::entries() const {
  std::vector<TreeEntry> out;
  // FILE_ID_BOTH_DIR_INFO holds 64-bit fields: the buffer is aligned for them.
  std::vector<uint64_t> buffer(8 * 1024);
  const auto bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(handle_.get(), kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(uint64_t)))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        TreeEntry entry;
        entry.name = utf8(name);
        entry.path = joinPath(path_, entry.name);
        entry.attributes = info->FileAttributes;
        entry.size = static_cast<uint64_t>(info->EndOfFile.QuadPart);
        entry.id = static_cast<uint64_t>(info->FileId.QuadPart);
        out.push_back(std::move(entry));
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
  if (GetLastError() != ERROR_NO_MORE_FILES) return {std::move(out), lastError()};
  std::sort(out.begin(), out.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  return {std::move(out), {}};
}

std::optional<TreeEntry> HeldFolder::entry(const std::string& name) const {
  for (TreeEntry& entry : entries().value)
    if (equalFold(entry.name, name)) return std::move(entry);
  return std::nullopt;
}

Result<HeldFolder> HeldFolder::enter(const TreeEntry& entry) const {
  if (!entry.folder() || entry.link()) return fail<HeldFolder>("it is no folder of its own");
  // With DELETE, so that the folder can be deleted through this handle once it is empty.
  UniqueHandle handle(
      openAsItself(entry.path, kFolderAccess | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!handle)
    handle.reset(openAsItself(entry.path, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!handle) return {{}, lastError()};
  if (Error e = sameAsListed(handle.get(), entry)) return {{}, e};
  return {HeldFolder(entry.path, std::move(handle)), {}};
}

Error HeldFolder::removeFile(const TreeEntry& entry, Attempts attempts) const {
  if (entry.folder() && !entry.link()) return Error("it is a folder");
  UniqueHandle file;
  Error last;
  for (int done = 0; done < attempts.count; pause(attempts, done), ++done) {
    if (!file) {
      file.reset(openAsItself(entry.path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
      if (!file) {
        const DWORD code = GetLastError();
        if (gone(code)) return {};
        last = winError(code);
        continue;
      }
      if (Error e = sameAsListed(file.get(), entry)) return e;
      FILE_BASIC_INFO basic{};
      if (GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
          (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
        SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
      }
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition))
      return {};
    last = lastError();
  }
  return last;
}

Error HeldFolder::removeSelf() {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition,
                                  sizeof disposition))
    return lastError();
  handle_.reset();
  return {};
}

namespace {

// Opens a folder as itself and without delete sharing, and makes sure it is no link. Where the
// system opens what a link leads to, only the path shows the link; once the folder is held, the
// name can no longer be swapped for another.
Result<UniqueHandle> holdOne(const std::string& path, DWORD access) {
  UniqueHandle handle(openAsItself(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!handle) return {{}, lastError()};
  auto facts = factsOf(handle.get());
  if (!facts.ok()) return {{}, facts.error};
  const DWORD named = GetFileAttributesW(utf16(path).c_str());
  for (const DWORD attributes : {facts.value.attributes, named})
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return fail<UniqueHandle>("it is no folder of its own");
  return {std::move(handle), {}};
}

}  // namespace

Result<HeldFolder> HeldFolder::hold(const std::string& path, unsigned long access) {
  // Every folder from the drive down is held and checked too: a link above the root would
  // lead the whole walk somewhere else.
  std::vector<UniqueHandle> above;
  if (path.size() > 3 && path[1] == ':' && path[2] == '\\') {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
      auto folder = holdOne(path.substr(0, at), kFolderAccess);
      if (!folder.ok()) return {{}, folder.error};
      above.push_back(std::move(folder.value));
    }
  }
  auto handle = holdOne(path, access);
  if (!handle.ok()) return {{}, handle.error};
  return {HeldFolder(path, std::move(handle.value), std::move(above)), {}};
}

Error walkTree(const std::string& root, int depth, const TreeVisit& visit) {
  auto folder = HeldFolder::open(root);
  if (!folder.ok()) return folder.error;
  walkIn(folder.value, depth, visit);
  return {};
}

Error emptyTree(const std::string& root) {
  auto folder = HeldFolder::open(root);
  if (!folder.ok()) return folder.error;
  return emptyIn(folder.value);
}

int64_t treeSize(const std::string& root) {
  int64_t total = 0;
  walkTree(root, INT_MAX, [&](const HeldFolder&, const TreeEntry& entry) {
    if (!entry.folder()) total += static_cast<int64_t>(entry.size);
    return true;
  });
  return total;
}

Error removeFile(const std::string& path, Attempts attempts) {
  auto folder = HeldFolder::open(dirOf(path));
  if (!folder.ok()) return pathExists(path) ? folder.error : Error{};
  auto entry = folder.value.entry(baseName(path));
  if (!entry) return {};
  return folder.value.removeFile(*entry, attempts);
}

Error removeTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(utf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return removeFile(path);
  auto folder = HeldFolder::hold(path, kFolderAccess | DELETE);
  if (!folder.ok()) return folder.error;
  Error first = emptyIn(folder.value);
  if (Error e = folder.value.removeSelf(); e && !first) first = e;
  return first;
}

}  // namespace base
