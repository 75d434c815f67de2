// The only way the program reads and writes the registry: one value to set (RegChange), one
// value as it stood before (SavedValue), and a handful of plain operations on them. Every
// call opens and closes its own key; nothing is cached.
//
// A root is "HKCU" in any letter case for the per-user values of the account the program acts
// for (system/account.h: HKEY_CURRENT_USER for the running token's own, else that account's
// hive under HKEY_USERS); any other text means HKEY_LOCAL_MACHINE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace sys {

// One value a tweak sets. Any kind other than "sz" is written as a DWORD.
struct RegChange {
  std::string Root;
  std::string Path;
  std::string Name;
  std::string Kind;  // "dword" or "sz"
  uint32_t DW = 0;
  std::string SZ;

  bool operator==(const RegChange&) const = default;
};

RegChange dw(std::string root, std::string path, std::string name, uint32_t number);
RegChange sz(std::string root, std::string path, std::string name, std::string text);

// Registry value types, as Windows numbers them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

// One value as found before a change, precise enough to put it back. Root, path and name
// keep the caller's spelling. Types 1 and 2 keep their text in SZ, type 4 its number in DW,
// every other type its raw bytes in Bin, so that a value of a type the program does not
// understand (a 64-bit number, a multi-string …) is still put back byte for byte.
struct SavedValue {
  std::string Root;
  std::string Path;
  std::string Name;
  bool Existed = false;
  uint32_t Type = 0;
  uint32_t DW = 0;
  std::string SZ;
  std::vector<uint8_t> Bin;

  bool operator==(const SavedValue&) const = default;
};

// Whether the value is of a text type (REG_SZ or REG_EXPAND_SZ).
inline bool isText(const SavedValue& v) {
  return v.Type == kRegSz || v.Type == kRegExpandSz;
}
// The value's text when it exists as text; empty otherwise.
inline std::string textOf(const SavedValue& v) {
  return v.Existed && isText(v) ? v.SZ : std::string();
}

// JSON keys root, path, name, existed, type, then dw, sz and bin (standard Base64) only when
// they are not empty.
void to_json(base::Json& j, const SavedValue& v);
base::Error decodeInto(const base::Json& raw, SavedValue& v);

// The value as it stands, for saving before a change: only a missing key or value reads as
// absent. Any other failure (no access, a DWORD that is not four bytes long …) is an error, so
// that a value that could not be read is never recorded as absent and later deleted.
base::Result<SavedValue> readSaved(const std::string& root, const std::string& path,
                                   const std::string& name);
// Never fails: a value that cannot be opened or read counts as absent.
SavedValue readValue(const std::string& root, const std::string& path, const std::string& name);
base::Error writeChange(const RegChange& change);
// Puts the value back as it was, or deletes it when it did not exist. Only into a key that
// exists: a key removed since took its value with it, and restoring succeeds without making
// the key again. Keys are never removed.
base::Error restoreValue(const SavedValue& saved);
bool changeIsSet(const RegChange& change);

struct BinaryValue {
  std::vector<uint8_t> bytes;
  bool found = false;
};
BinaryValue readBinary(const std::string& root, const std::string& path, const std::string& name);
base::Error writeBinary(const std::string& root, const std::string& path, const std::string& name,
                        const std::vector<uint8_t>& bytes);

// Empty on failure; partial when enumeration stops part-way.
std::vector<std::string> subKeys(const std::string& root, const std::string& path);
std::vector<std::string> valueNames(const std::string& root, const std::string& path);
bool keyExists(const std::string& root, const std::string& path);
// Deletes a key and everything under it; a key that is not there counts as done.
base::Error deleteKeyTree(const std::string& root, const std::string& path);

}  // namespace sys
