#include "update/install.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "update/digest.h"
#include "update/http.h"

namespace update {

namespace {

constexpr const char* kTempName = "Tessarune.update.tmp";

bool removeFile(const std::string& path) {
  return DeleteFileW(base::utf16(path).c_str()) != 0;
}

base::Error rename(const std::string& from, const std::string& to) {
  if (MoveFileExW(base::utf16(from).c_str(), base::utf16(to).c_str(), 0)) return {};
  return base::lastError();
}

std::string reason(const base::Error& error) {
  return error.message();
}

struct Copied {
  long long bytes = 0;
  base::Error error;
};

// Copies at most kDownloadLimit bytes of the body into the file.
Copied copyBody(Response& response, HANDLE file) {
  Copied out;
  std::string buffer(1 << 16, '\0');
  while (out.bytes < kDownloadLimit) {
    const size_t want =
        static_cast<size_t>(std::min<long long>(buffer.size(), kDownloadLimit - out.bytes));
    auto got = response.read(buffer.data(), want);
    if (!got.ok()) {
      out.error = got.error;
      return out;
    }
    if (got.value == 0) break;
    DWORD written = 0;
    if (!WriteFile(file, buffer.data(), static_cast<DWORD>(got.value), &written, nullptr) ||
        written != got.value) {
      out.error = base::lastError();
      return out;
    }
    out.bytes += static_cast<long long>(got.value);
  }
  return out;
}

// What is on disk now, read through the handle from the start: its size and SHA-256.
struct OnDisk {
  long long bytes = 0;
  std::string hash;
  base::Error error;
};

OnDisk readBack(HANDLE file) {
  OnDisk out;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    out.error = base::lastError();
    return out;
  }
  Sha256 hash;
  std::string buffer(1 << 16, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      out.error = base::lastError();
      return out;
    }
    if (got == 0) break;
    hash.add(std::string_view(buffer.data(), got));
    out.bytes += got;
  }
  out.hash = toHex(hash.finish());
  return out;
}

// Deletes the file through the handle that holds it, then lets it go. A download the handle
// may not delete (held for reading only) goes by its name.
void discard(base::UniqueHandle& file, const std::string& temp) {
  FILE_DISPOSITION_INFO gone{TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
  file.reset();
  removeFile(temp);
}

// Renames the file the handle holds, whatever stands at its old path by now.
base::Error renameHeld(HANDLE file, const std::string& to) {
  const std::wstring target = base::utf16(to);
  std::vector<char> storage(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), info->FileName);
  if (!SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(storage.size())))
    return base::lastError();
  return {};
}

// The download, written through a handle that lets no one else write or delete it, then held
// for reading alone (a program cannot start from a file open for writing). The second handle
// is made only while no one else has the file open for writing or deleting, and keeps it so.
base::Error holdForReading(base::UniqueHandle& file) {
  base::UniqueHandle bridge(ReOpenFile(file.get(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!bridge) return base::lastError();
  file.reset();
  base::UniqueHandle held(ReOpenFile(bridge.get(), GENERIC_READ | DELETE, FILE_SHARE_READ, 0));
  if (!held) {
    file = std::move(bridge);
    return base::lastError();
  }
  file = std::move(held);
  return {};
}

base::Error startUpdated(const std::string& exe, const std::string& folder) {
  std::wstring command = L"\"" + base::utf16(exe) + L"\" --updated";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(base::utf16(exe).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      base::utf16(folder).c_str(), &si, &pi))
    return base::lastError();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace

base::Error installUpdate(const RunningProgram& program, const UpdateService& service) {
  auto checked = checkForUpdate(service);
  if (checked.error) return checked.error;
  if (!checked.value.available) return base::Error("you're already on the latest version");
  const updateInfo& info = checked.value;

  auto exe = program.exePath();
  if (!exe.ok()) return exe.error;
  const std::string running = exe.value;
  const std::string folder = base::dirOf(running);
  const std::string temp = base::joinPath(folder, kTempName);
  const std::string old = running + ".old";

  auto got = ghGet(info.download);
  if (!got.ok()) return base::Error("download failed: " + reason(got.error));
  Response& response = *got.value;
  if (response.status() != 200) return base::Error("download failed: " + response.statusLine());

  // The download is held open from here until the new version has started: no one else may
  // write, rename or delete it in between, and what is checked is what is on disk.
  removeFile(temp);
  base::UniqueHandle file(CreateFileW(base::utf16(temp).c_str(),
                                      GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    return base::Error(
        base::strf("can't write to %s: %s", folder.c_str(), reason(base::lastError()).c_str()));
  Copied copied = copyBody(response, file.get());
  if (!copied.error && !FlushFileBuffers(file.get())) copied.error = base::lastError();
  if (!copied.error) copied.error = holdForReading(file);
  if (copied.error) {
    discard(file, temp);
    return base::Error("download interrupted: " + reason(copied.error));
  }
  const OnDisk disk = readBack(file.get());
  if (disk.error) {
    discard(file, temp);
    return base::Error("download interrupted: " + reason(disk.error));
  }
  if (info.size >= 1 && disk.bytes != info.size) {
    discard(file, temp);
    return base::Error("download was incomplete. Try again");
  }
  if (disk.hash != info.hash) {
    discard(file, temp);
    return base::Error("the download didn't match its checksum, so it wasn't installed");
  }

  removeFile(old);
  if (base::Error e = rename(running, old)) {
    discard(file, temp);
    return base::Error("couldn't replace the app: " + reason(e));
  }
  if (base::Error e = renameHeld(file.get(), running)) {
    rename(old, running);
    discard(file, temp);
    return base::Error("couldn't replace the app: " + reason(e));
  }
  if (base::Error e = startUpdated(running, folder)) {
    discard(file, temp);
    rename(old, running);
    return base::Error("couldn't start the new version: " + reason(e));
  }
  if (program.closeSoon) program.closeSoon();
  return {};
}

}  // namespace update
