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
// The last element of the path without its extension, letter case kept: C:\Apps\Foo.Bar.EXE
// gives Foo.Bar.
std::string fileStem(std::string_view path);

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
// Present and not a folder.
bool isFile(const std::string& path);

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

// How writeFileAtomic makes and places the new file.
struct WriteOptions {
  // SDDL owner and access list for the new file; without it, what the folder passes on.
  const wchar_t* access = nullptr;
  // For a file that belongs to the user (a game's settings file): an existing file keeps its
  // attributes (read-only included), creation time and access rights, a link in its place is
  // refused rather than replaced, and so is a link among its folders, which are held from the
  // drive down while it is written.
  bool keepExisting = false;
};

// Replaces the file's content as a whole: the data goes to a temporary file in the same
// folder, is flushed to disk, then moved over the old file. Whatever fails, the path ends
// holding either the old content or the new, never a mix and never nothing.
Error writeFileAtomic(const std::string& path, std::string_view data,
                      const WriteOptions& options = {});

// The call that swaps a new file in over an existing one, with ReplaceFileW's arguments
// (replaced, replacement, backup) and answer. Tests put in one that stops halfway, as
// ReplaceFileW can; returns the step it replaces.
using ReplaceStep = int (*)(const wchar_t* replaced, const wchar_t* replacement,
                            const wchar_t* backup);
ReplaceStep setReplaceStep(ReplaceStep step);

// A file read through a handle on the file itself. `missing` when the file or its folder
// does not exist; every other failure is an error, and so is a link (symbolic link, junction
// or other reparse point) in the path's last place, which is never read through.
struct FileBytes {
  std::string data;
  bool missing = false;
};
Result<FileBytes> readFileItself(const std::string& path);
// The error that refuses a link in a settings file's place.
Error linkRefused(const std::string& path);

// Appends to the file, creating it when missing.
Error appendFile(const std::string& path, std::string_view data);

// Renames a file that could not be decoded to "<name>.bad-<date>-<time>" (with a counter when
// that is taken), so that the next save never destroys it. Returns the new path.
Result<std::string> keepAside(const std::string& path);

// The names of the entries directly inside the folder, in the order the system lists them
// (without "." and ".."); empty when it cannot be listed.
std::vector<std::string> entryNames(const std::string& folder);

// Deletes a file, or a folder and everything in it, through the walk of base/tree.h: no link
// is ever entered, and a delete never lands outside the folder.
Error removeTree(const std::string& path);

}  // namespace base

namespace base {

// Whether a new file can be made in the folder: creates a uniquely named temporary file
// whose name begins ".w", then deletes it.
bool writable(const std::string& folder);

}  // namespace base
