#include "core/state_access.h"

#include <windows.h>

#include "base/files.h"
#include "base/handle.h"
#include "base/security.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/action_lock.h"
#include "core/activity.h"

namespace core {

namespace {

// The object itself, never what a link in its place points at.
constexpr DWORD kItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

base::UniqueHandle openItself(const std::string& path, DWORD access, DWORD sharing) {
  return base::UniqueHandle(CreateFileW(base::utf16(path).c_str(), access, sharing, nullptr,
                                        OPEN_EXISTING, kItself, nullptr));
}

DWORD attributesOf(HANDLE object) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(object, &info) ? info.dwFileAttributes
                                                   : INVALID_FILE_ATTRIBUTES;
}

bool isLink(DWORD attributes) {
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A file or folder of ours: not a link, owned by Administrators or SYSTEM.
bool ours(HANDLE object) {
  if (isLink(attributesOf(object))) return false;
  const auto owned = base::ownedByAdmins(object);
  return owned.ok() && owned.value;
}

// Whether a link stands at the path, as its folder lists it. (Where a handle cannot be opened
// on a link itself, the handle shows what it points at.)
bool linkAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(base::utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes the link itself; what it points at is not ours and stays as it is. Only an empty
// folder can be removed as a folder, so a link swapped for a real folder loses nothing.
bool removeLink(const std::string& path) {
  const std::wstring wide = base::utf16(path);
  return RemoveDirectoryW(wide.c_str()) || DeleteFileW(wide.c_str());
}

// A link is removed, anything else kept aside under a new name.
bool putAway(const std::string& path) {
  if (linkAt(path)) return removeLink(path);
  return base::keepAside(path).ok();
}

// Moves aside every link and every entry someone else owns directly inside the folder.
void setAsideStrangers(const std::string& folder, std::vector<std::string>& setAside) {
  for (const std::string& name : base::entryNames(folder)) {
    const std::string path = base::joinPath(folder, name);
    if (!linkAt(path)) {
      base::UniqueHandle entry = openItself(path, READ_CONTROL, FILE_SHARE_READ);
      if (entry && ours(entry.get())) continue;
    }
    if (putAway(path)) setAside.push_back(name + " (not made by Tessarune)");
  }
}

base::Error makeProtectedFolder(const std::string& folder) {
  base::AccessAttributes access(kDataFolderAccess);
  if (!access.get()) return access.error();
  if (CreateDirectoryW(base::utf16(folder).c_str(), access.get())) return {};
  return base::lastError();
}

}  // namespace

securedFolder secureFolder(const std::string& folder) {
  securedFolder out;
  const std::string parent = base::dirOf(folder);
  if (parent != folder && !base::isDir(parent)) base::makeDirs(parent);
  // Taking over a folder someone else owns and denies us needs these; without them the
  // open below fails and says why.
  base::enablePrivilege("SeTakeOwnershipPrivilege");
  base::enablePrivilege("SeRestorePrivilege");
  for (int attempt = 0; attempt < 3; ++attempt) {
    base::Error made = makeProtectedFolder(folder);
    if (!made) return out;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      out.error = made;
      return out;
    }
    // Held without delete sharing: it cannot be renamed or swapped while it is checked.
    base::UniqueHandle dir = openItself(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!dir) {
      out.error = base::lastError();
      return out;
    }
    const DWORD attributes = attributesOf(dir.get());
    if (linkAt(folder) || isLink(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      dir.reset();
      out.tookOver = true;
      out.setAside.push_back(base::baseName(folder) + " (a link or file in the folder's place)");
      if (!putAway(folder)) {
        out.error = base::Error("a link or file stands where the folder " + folder + " goes");
        return out;
      }
      continue;
    }
    if (!base::openToOthers(dir.get()).value) return out;
    if (base::Error e = base::applyAccess(dir.get(), kDataFolderAccess)) {
      out.error = e;
      return out;
    }
    out.tookOver = true;
    setAsideStrangers(folder, out.setAside);
    return out;
  }
  out.error = base::Error("couldn't make the folder " + folder);
  return out;
}

void logSecured(const securedFolder& secured) {
  if (secured.tookOver)
    logActivity("Data folder",
                "Other accounts could change the data folder, so it was reset to "
                "Administrators only");
  for (const std::string& entry : secured.setAside)
    logActivity("Data folder", "Set aside " + entry);
}

stateText readStateFile(const std::string& path) {
  const std::string name = base::baseName(path);
  // A link is left where it is (the next save replaces it) and never read through.
  if (linkAt(path)) {
    logActivity("Data folder", "Didn't read " + name + ": it is a link");
    return {{}, base::Error(name + " is a link, so it wasn't read"), true};
  }
  // Another copy may replace the file while it is read here: the read keeps what it opened.
  base::UniqueHandle file =
      openItself(path, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (!file) {
    const DWORD code = GetLastError();
    return {{},
            base::winError(code),
            false,
            code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND};
  }
  if (!ours(file.get())) {
    file.reset();
    base::keepAside(path);
    logActivity("Data folder", "Set aside " + name + ": it wasn't made by Tessarune");
    return {{}, base::Error(name + " wasn't made by Tessarune, so it was set aside unread"), true};
  }
  auto read = base::readAll(file.get());
  noteStateFile(path, file.get());
  return {std::move(read.value), read.error, false};
}

base::Error writeStateFile(const std::string& path, std::string_view data) {
  base::Error written = base::writeFileAtomic(path, data, {.access = L"O:BA"});
  if (!written) noteStateFile(path);
  return written;
}

}  // namespace core
