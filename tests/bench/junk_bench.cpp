// Times the junk scan over a large tree of small files against a bare directory walk of the
// same tree in the same run: FindFirstFileEx and FindNextFile, folder by folder, links not
// entered, every file's size added up. The scan's walk does more for safety (it holds every
// folder and checks each one it enters is still the one listed); the goal is that it keeps at
// least half the bare walk's speed.
//
// The tree is the user's temp folder of the scan (TMP and TEMP name it), so "scanJunk" measures
// it as the page asks; the other targets are the bench prefix's own, nearly empty folders.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/files.h"
#include "base/utf.h"
#include "maint/junk.h"
#include "tests/bench/measure.h"

namespace {

constexpr int kFolders = 30;
constexpr int kSubfolders = 10;
constexpr int kFiles = 30;
constexpr int kFileBytes = 100;

bool makeTree(const std::string& root) {
  const std::string content(kFileBytes, 'x');
  for (int f = 0; f < kFolders; ++f) {
    for (int s = 0; s < kSubfolders; ++s) {
      const std::string folder =
          root + "\\cache" + std::to_string(f) + "\\part" + std::to_string(s);
      if (base::makeDirs(folder)) return false;
      for (int n = 0; n < kFiles; ++n) {
        const std::wstring path = base::utf16(folder + "\\f" + std::to_string(n) + ".tmp");
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, content.data(), kFileBytes, &written, nullptr);
        CloseHandle(file);
        if (!ok || written != kFileBytes) return false;
      }
    }
  }
  return true;
}

// The bare walk: what the system's own listing gives, nothing opened but the folders.
int64_t bareWalk(const std::wstring& folder) {
  int64_t total = 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        total += bareWalk(folder + L"\\" + data.cFileName);
    } else {
      total += (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return total;
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string top = std::string(temp) + "tessarune-junk-bench";
  // A folder named Temp that is no known folder: the scan accepts it as the user's temp folder.
  const std::string root = top + "\\Temp";
  base::removeTree(top);
  if (!makeTree(root)) {
    std::printf("could not make the tree under %s\n", root.c_str());
    return 1;
  }
  SetEnvironmentVariableA("TMP", root.c_str());
  SetEnvironmentVariableA("TEMP", root.c_str());

  const int64_t expected = int64_t{kFolders} * kSubfolders * kFiles * kFileBytes;
  const std::wstring wideRoot = base::utf16(root);
  int64_t walked = 0, scanned = 0;
  bareWalk(wideRoot);  // both start from a warm cache
  maint::scanJunk();
  const auto [bare, scan] =
      bench::secondsInTurns([&] { walked = bareWalk(wideRoot); },
                            [&] {
                              for (const maint::cleanTarget& t : maint::scanJunk())
                                if (t.id == "usertemp") scanned = t.bytes;
                            });
  base::removeTree(top);

  std::printf("a tree of %d files of %d bytes in %d folders\n", kFolders * kSubfolders * kFiles,
              kFileBytes, kFolders * (kSubfolders + 1));
  std::printf("  bare walk: %.3f s (%lld bytes)\n", bare, static_cast<long long>(walked));
  std::printf("  \"scanJunk\": %.3f s (%lld bytes in the temp folder)\n", scan,
              static_cast<long long>(scanned));
  if (walked != expected || scanned != expected)
    std::printf("  the walks did not count the %lld bytes of the tree\n",
                static_cast<long long>(expected));
  bench::printRatio("junk scan speed against the bare walk", bare / scan, "at least", 0.5);
  return 0;
}
