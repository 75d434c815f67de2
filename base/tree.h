// Walking and deleting inside folders that others may write, without ever being redirected.
//
// A folder of the walk is held open as itself (never through a link) and without delete sharing
// while the walk works inside it, so neither it nor any folder above it in the walk can be
// renamed or swapped for a link until the walk leaves it. Its entries are listed through that
// handle, and every entry is opened again only to be checked against what the listing said: a
// link is never entered, and an entry that is no longer the file or folder that was listed (it
// was swapped after the listing) is left alone. Files are deleted through a handle opened on the
// file itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/handle.h"

namespace base {

// One entry of a held folder, as its listing gave it.
struct TreeEntry {
  std::string name;
  std::string path;  // the folder's path and the name, for reading and for display
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t id = 0;  // the file index on the folder's volume

  bool folder() const;
  bool link() const;
};

// How often a delete is tried and how long to wait between tries.
struct Attempts {
  int count = 1;
  std::chrono::milliseconds pause{0};
};

class HeldFolder {
 public:
  HeldFolder() = default;
  // Opens the folder as itself; a link, a file or a folder that cannot be opened is an error.
  static Result<HeldFolder> open(const std::string& path);

  const std::string& path() const { return path_; }
  // The entries in name order (without "." and ".."); an error when it cannot be listed.
  Result<std::vector<TreeEntry>> entries() const;
  // The entry of that name, when there is one.
  std::optional<TreeEntry> entry(const std::string& name) const;
  // Holds a folder entry in turn: a link, or a folder that is no longer the one listed, is an
  // error.
  Result<HeldFolder> enter(const TreeEntry& entry) const;
  // Deletes a file entry (or a link as itself, where the system can open one as itself) through
  // a handle on it, after checking that it is still the entry listed. A file already gone counts
  // as deleted. Failed tries are repeated on the same handle once it is open.
  Error removeFile(const TreeEntry& entry, Attempts attempts = {}) const;
  // Deletes this folder, which must be empty by now, through its own handle. Only a folder
  // reached with enter can be deleted so.
  Error removeSelf();

 private:
  friend Error removeTree(const std::string& path);
  static Result<HeldFolder> hold(const std::string& path, unsigned long access);
  HeldFolder(std::string path, UniqueHandle handle, std::vector<UniqueHandle> above = {})
      : path_(std::move(path)), handle_(std::move(handle)), above_(std::move(above)) {}
  std::string path_;
  UniqueHandle handle_;
  std::vector<UniqueHandle> above_;  // the folders above a walk's root, held as well
};

// Walks the tree below root, holding each folder while its entries are visited in name order.
// A folder entry is entered, with one level less, when depth is above 0, it is no link and visit
// answers true for it. A folder that cannot be held or listed is skipped; root's error is
// answered.
using TreeVisit = std::function<bool(const HeldFolder& folder, const TreeEntry& entry)>;
Error walkTree(const std::string& root, int depth, const TreeVisit& visit);

// Deletes everything inside the folder that can be deleted, keeping the folder; links inside are
// never followed. Answers the first error.
Error emptyTree(const std::string& root);

// The size of every file below the folder, links not followed.
int64_t treeSize(const std::string& root);

// Deletes one file through a handle on it, holding its folder while it does.
Error removeFile(const std::string& path, Attempts attempts = {});

}  // namespace base
