// Files and folders, with UTF-8 paths and backslashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

using HANDLE = void*;

namespace base {

std::string joinPath(std::string_view folder, std::string_view name);
std::string dirOf(std::string_view path);
std::string baseName(std::string_view path);

// An environment variable of this process, or "" when it is not set.
std::string getEnv(const std::string& name);

bool pathExists(const std::string& path);

// A file or folder as the file system knows it: its volume's serial number and its file index
// there, the same whatever path names it (a link, a junction, an 8.3 name, another letter case,
// a "\\localhost\C$" form).
struct FileIdentity {
  uint32_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of what the path leads to; an error when it cannot be opened.
Result<FileIdentity> fileIdentity(const std::string& path);
bool isDir(const std::string& path);

// Creates the folder and any missing parents; a folder that already exists is fine.
Error makeDirs(const std::string& path);

Result<std::string> readFile(const std::string& path);
// The whole file when it holds at most `limit` bytes; `tooBig` when it holds more, found out
// before anything is read, so that a huge file costs nothing.
Result<std::string> readFileUpTo(const std::string& path, uint64_t limit, const Error& tooBig);
// Everything from the open file's current position to its end.
Result<std::string> readAll(HANDLE file);

// The last `bytes` bytes of a file (all of it when it is shorter), and whether that is the
// whole file, so that a reader of a long log costs the same however old the log is.
struct FileTail {
  std::string text;
  bool whole = false;
};
Result<FileTail> readFileTail(const std::string& path, uint64_t bytes);

// Replaces the file's content as a whole: the data goes to a temporary file in the same
// folder, is flushed to disk, then moved over the old file. A crash leaves either the old
// content or the new, never a mix.
// With `access` (SDDL), the new file is made with that owner and access list.
Error writeFileAtomic(const std::string& path, std::string_view data,
                      const wchar_t* access = nullptr);

// Appends to the file, creating it when missing.
Error appendFile(const std::string& path, std::string_view data);

// Renames a file that could not be decoded to "<name>.bad-<date>-<time>" (with a counter when
// that is taken), so that the next save never destroys it. Returns the new path.
Result<std::string> keepAside(const std::string& path);

// The names of the entries directly inside the folder, in the order the system lists them
// (without "." and ".."); empty when it cannot be listed.
std::vector<std::string> entryNames(const std::string& folder);

// Deletes a folder and everything in it without ever entering a junction or symbolic link:
// a link is removed as a link, never followed.
Error removeTree(const std::string& path);

}  // namespace base

namespace base {

// Whether a new file can be made in the folder: creates a uniquely named temporary file
// whose name begins ".w", then deletes it.
bool writable(const std::string& folder);

}  // namespace base
