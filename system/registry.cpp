/*
 * Turns a root and path given as text into an open Windows key and reads, writes, lists or deletes
 * through it. placeOf picks the hive, and openKey and createKey both go through it, so a read and
 * a write of the same root and path meet at the same key. readSaved is the strict read that tells
 * absence from failure; readValue, and with it changeIsSet and readBinary, folds failure into
 * absence. restoreValue writes back what readSaved took, choosing the field by the same value
 * types.
 */
#include "system/registry.h"

#include <windows.h>

#include <optional>

#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "base/base64.h"
#include "system/account.h"

namespace sys {

namespace {

// Windows text cannot hold a NUL; such text fails the write as an invalid argument.
std::optional<std::wstring> winText(const std::string& text) {
  // Windows would stop reading at the NUL, so "ab\0c" would silently address or store "ab".
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return base::utf16(text);
}

// Where a key lives: under HKLM, under the running token's HKCU, or, for the per-user values of
// another account, in that account's hive under HKEY_USERS.
struct KeyPlace {
  HKEY root;
  std::wstring path;
};
std::optional<KeyPlace> placeOf(const std::string& root, const std::string& path) {
  auto wpath = winText(path);
  if (!wpath) return std::nullopt;
  if (!base::equalFold(root, "HKCU")) return KeyPlace{HKEY_LOCAL_MACHINE, *wpath};
  const std::string account = userAccount();
  // Without a named account, or with the token's own, the process's HKEY_CURRENT_USER is already
  // the right hive.
  if (account.empty() || isTokenAccount(account)) return KeyPlace{HKEY_CURRENT_USER, *wpath};
  std::wstring inHive = base::utf16(account);
  // Account S-1-5-21-7 with path "Software\X" gives "S-1-5-21-7\Software\X"; an empty path gives
  // the account's hive key itself, without a trailing backslash.
  if (!wpath->empty()) inHive += L"\\" + *wpath;
  return KeyPlace{HKEY_USERS, inHive};
}

base::Error invalidArgument() {
  return base::Error("invalid argument");
}

// The key opened with the given rights, or the Windows error code.
LSTATUS openKey(const std::string& root, const std::string& path, REGSAM access,
                base::UniqueKey& key) {
  auto place = placeOf(root, path);
  // Stands for a path holding a NUL; restoreValue turns this code back into invalidArgument.
  if (!place) return ERROR_INVALID_PARAMETER;
  return RegOpenKeyExW(place->root, place->path.c_str(), 0, access, key.put());
}

// Opens the key for setting values, creating every missing key along the path.
base::Error createKey(const std::string& root, const std::string& path, base::UniqueKey& key) {
  auto place = placeOf(root, path);
  if (!place) return invalidArgument();
  // Opens the key when it exists and creates it otherwise. The handle may set values but not read
  // them, so a caller that also needs to read must open its own.
  const LSTATUS rc =
      RegCreateKeyExW(place->root, place->path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.put(), nullptr);
  return rc == ERROR_SUCCESS ? base::Error() : base::winError(rc);
}

base::Error setRaw(HKEY key, const std::string& name, DWORD type, const void* data, size_t size) {
  auto wname = winText(name);
  if (!wname) return invalidArgument();
  const LSTATUS rc = RegSetValueExW(key, wname->c_str(), 0, type, static_cast<const BYTE*>(data),
                                    static_cast<DWORD>(size));
  return rc == ERROR_SUCCESS ? base::Error() : base::winError(rc);
}

base::Error setText(HKEY key, const std::string& name, DWORD type, const std::string& text) {
  auto wtext = winText(text);
  if (!wtext) return invalidArgument();
  // The size is in bytes and counts the closing NUL: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  return setRaw(key, name, type, wtext->c_str(), (wtext->size() + 1) * sizeof(wchar_t));
}

base::Error setDword(HKEY key, const std::string& name, uint32_t number) {
  const DWORD value = number;
  return setRaw(key, name, REG_DWORD, &value, sizeof value);
}

// The value's raw data; the value may change size between the calls, hence the loop.
LSTATUS queryData(HKEY key, const std::wstring& name, std::vector<uint8_t>& data, DWORD& type) {
  // The first attempt uses the size the caller gave the buffer. When the value has grown, say from
  // 10 bytes to 24, Windows answers ERROR_MORE_DATA and puts 24 in size, and the next round reads
  // with that. After eight attempts the caller gets ERROR_MORE_DATA.
  DWORD size = static_cast<DWORD>(data.size());
  LSTATUS rc = ERROR_MORE_DATA;
  for (int attempt = 0; attempt < 8 && rc == ERROR_MORE_DATA; ++attempt) {
    data.resize(size);
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                          &size);
    // The value may have shrunk since it was measured; without the cut, stale bytes would stay at
    // the end.
    if (rc == ERROR_SUCCESS) data.resize(size);
  }
  return rc;
}

// A registry text ends at its first NUL.
std::string textOf(const std::vector<uint8_t>& data) {
  // Data of an odd length loses its last byte: 7 bytes make 3 characters.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  // Stored text may come with one NUL, several or none, so the length of the data doesn't tell
  // where the text ends.
  if (auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return base::utf8(text);
}

}  // namespace

RegChange dw(std::string root, std::string path, std::string name, uint32_t number) {
  return RegChange{std::move(root), std::move(path), std::move(name), "dword", number, ""};
}

RegChange sz(std::string root, std::string path, std::string name, std::string text) {
  return RegChange{std::move(root), std::move(path), std::move(name), "sz", 0, std::move(text)};
}

void to_json(base::Json& j, const SavedValue& v) {
  j = base::Json::object();
  j["root"] = v.Root;
  j["path"] = v.Path;
  j["name"] = v.Name;
  j["existed"] = v.Existed;
  j["type"] = v.Type;
  // A number of 0 is left out, so a DWORD of 0 is written as its type alone, without "dw".
  if (v.DW != 0) j["dw"] = v.DW;
  if (!v.SZ.empty()) j["sz"] = v.SZ;
  if (!v.Bin.empty()) j["bin"] = base::base64Encode(v.Bin);
}

base::Error decodeInto(const base::Json& raw, SavedValue& v) {
  // A JSON null leaves v as the caller passed it and counts as success.
  if (raw.is_null()) return {};
  if (!raw.is_object()) return base::typeMismatch("an object", raw);
  // Read as 64-bit numbers so that the range checks below can refuse what doesn't fit: 4294967296
  // cast straight to 32 bits would become 0. On an error v may already hold some of the new
  // fields, so use it only after success.
  int64_t type = v.Type, number = v.DW;
  std::string bin;
  if (base::Error e = base::decodeField(raw, "root", v.Root)) return e;
  if (base::Error e = base::decodeField(raw, "path", v.Path)) return e;
  if (base::Error e = base::decodeField(raw, "name", v.Name)) return e;
  if (base::Error e = base::decodeField(raw, "existed", v.Existed)) return e;
  if (base::Error e = base::decodeField(raw, "type", type)) return e;
  if (base::Error e = base::decodeField(raw, "dw", number)) return e;
  if (base::Error e = base::decodeField(raw, "sz", v.SZ)) return e;
  if (base::Error e = base::decodeField(raw, "bin", bin)) return e;
  if (type < 0 || type > UINT32_MAX) return base::Error("\"type\": expected a 32-bit number");
  if (number < 0 || number > UINT32_MAX) return base::Error("\"dw\": expected a 32-bit number");
  v.Type = static_cast<uint32_t>(type);
  v.DW = static_cast<uint32_t>(number);
  auto bytes = base::base64Decode(bin);
  if (!bytes) return base::Error("\"bin\": expected Base64 text");
  v.Bin = std::move(*bytes);
  return {};
}

base::Result<SavedValue> readSaved(const std::string& root, const std::string& path,
                                   const std::string& name) {
  // Starts out as "absent, no error", which the early returns for a missing key or value hand back
  // unchanged.
  base::Result<SavedValue> out{SavedValue{root, path, name, false, 0, 0, "", {}}, {}};
  SavedValue& saved = out.value;
  auto failed = [&](const std::string& cause) {
    out.error = base::Error(base::strf("couldn't read %s\\%s\\%s: %s", root.c_str(), path.c_str(),
                                       name.c_str(), cause.c_str()));
    return out;
  };
  // No key or value can be named with a NUL, so such a name is simply not there.
  auto wname = winText(name);
  if (!wname || !winText(path)) return out;
  base::UniqueKey key;
  const LSTATUS opened = openKey(root, path, KEY_QUERY_VALUE, key);
  if (opened == ERROR_FILE_NOT_FOUND) return out;
  if (opened != ERROR_SUCCESS) return failed(base::winErrorText(opened));
  DWORD type = 0, size = 0;
  // Without a buffer this fetches just the type and the size, which sets the first buffer for
  // queryData.
  const LSTATUS asked = RegQueryValueExW(key.get(), wname->c_str(), nullptr, &type, nullptr, &size);
  if (asked == ERROR_FILE_NOT_FOUND) return out;
  if (asked != ERROR_SUCCESS) return failed(base::winErrorText(asked));
  saved.Type = type;
  std::vector<uint8_t> data(size);
  DWORD readType = 0;
  const LSTATUS rc = queryData(key.get(), *wname, data, readType);
  if (rc == ERROR_FILE_NOT_FOUND) {  // removed between the two calls
    saved.Type = 0;
    return out;
  }
  if (rc != ERROR_SUCCESS) return failed(base::winErrorText(rc));
  // The type picks the field the data goes into, so data of one type must not be decoded as
  // another, such as new binary data as text.
  if (readType != type) return failed("the value changed while it was read");
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      saved.SZ = textOf(data);
      break;
    case REG_DWORD:
      // The copy below takes four bytes, so a shorter value would be read past its end and a
      // longer one would lose data when put back.
      if (data.size() != sizeof(DWORD))
        return failed(base::strf("a number value of %zu bytes instead of 4", data.size()));
      memcpy(&saved.DW, data.data(), sizeof(DWORD));
      break;
    default:
      saved.Bin = std::move(data);
      break;
  }
  // Set last, so a result that carries an error still says the value did not exist.
  saved.Existed = true;
  return out;
}

// Drops the cause of a failure, so a caller that will restore or delete by the answer needs
// readSaved.
SavedValue readValue(const std::string& root, const std::string& path, const std::string& name) {
  auto read = readSaved(root, path, name);
  if (read.error) read.value.Existed = false;
  return read.value;
}

// Missing keys on the path are created first and stay even when setting the value then fails.
base::Error writeChange(const RegChange& change) {
  base::UniqueKey key;
  if (base::Error e = createKey(change.Root, change.Path, key)) return e;
  if (change.Kind == "sz") return setText(key.get(), change.Name, REG_SZ, change.SZ);
  return setDword(key.get(), change.Name, change.DW);
}

base::Error restoreValue(const SavedValue& saved) {
  base::UniqueKey key;
  const LSTATUS rc = openKey(saved.Root, saved.Path, KEY_SET_VALUE, key);
  // A key removed since the value was saved (an uninstalled service or driver) went with its
  // value: making it again would leave a stub that looks like the thing is still installed.
  if (rc == ERROR_FILE_NOT_FOUND) return {};
  if (rc == ERROR_INVALID_PARAMETER) return invalidArgument();
  if (rc != ERROR_SUCCESS) return base::winError(rc);
  if (saved.Existed) {
    switch (saved.Type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        // The saved type is passed on, so an expandable text doesn't come back as a plain REG_SZ.
        return setText(key.get(), saved.Name, saved.Type, saved.SZ);
      case REG_DWORD:
        return setDword(key.get(), saved.Name, saved.DW);
      default:
        return setRaw(key.get(), saved.Name, saved.Type, saved.Bin.data(), saved.Bin.size());
    }
  }
  auto wname = winText(saved.Name);
  if (!wname) return invalidArgument();
  // The value did not exist before the change, so putting it back means deleting it. One that is
  // already gone counts as done, which lets a restore be repeated.
  const LSTATUS del = RegDeleteValueW(key.get(), wname->c_str());
  if (del == ERROR_SUCCESS || del == ERROR_FILE_NOT_FOUND) return {};
  return base::winError(del);
}

// Compares type as well as content: the text "1" doesn't match the number 1. An expandable text
// with the same characters does count as set, although writeChange would store REG_SZ. Letter case
// in the text matters.
bool changeIsSet(const RegChange& change) {
  const SavedValue v = readValue(change.Root, change.Path, change.Name);
  if (!v.Existed) return false;
  if (change.Kind == "sz")
    return (v.Type == REG_SZ || v.Type == REG_EXPAND_SZ) && v.SZ == change.SZ;
  return v.Type == REG_DWORD && v.DW == change.DW;
}

BinaryValue readBinary(const std::string& root, const std::string& path, const std::string& name) {
  SavedValue v = readValue(root, path, name);
  // A binary value of zero bytes still comes back with found set, which tells it from a missing
  // one.
  if (!v.Existed || v.Type != REG_BINARY) return {};
  return BinaryValue{std::move(v.Bin), true};
}

base::Error writeBinary(const std::string& root, const std::string& path, const std::string& name,
                        const std::vector<uint8_t>& bytes) {
  base::UniqueKey key;
  if (base::Error e = createKey(root, path, key)) return e;
  return setRaw(key.get(), name, REG_BINARY, bytes.data(), bytes.size());
}

std::vector<std::string> subKeys(const std::string& root, const std::string& path) {
  std::vector<std::string> names;
  base::UniqueKey key;
  if (openKey(root, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key) != ERROR_SUCCESS)
    return names;
  // A key name has at most 255 characters, which leaves room for the NUL.
  wchar_t buffer[256];
  for (DWORD i = 0;; ++i) {
    // Goes in as the buffer's capacity and comes out as the name's length without the NUL, so it
    // must be reset before the next call.
    DWORD length = 256;
    // The end of the list and a real failure both stop the loop, and the names gathered so far are
    // returned.
    if (RegEnumKeyExW(key.get(), i, buffer, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(base::utf8(std::wstring_view(buffer, length)));
  }
  return names;
}

std::vector<std::string> valueNames(const std::string& root, const std::string& path) {
  std::vector<std::string> names;
  base::UniqueKey key;
  if (openKey(root, path, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return names;
  // Value names may run to 16383 characters, far longer than key names, so this buffer lives on
  // the heap.
  std::vector<wchar_t> buffer(16384);
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumValueW(key.get(), i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(base::utf8(std::wstring_view(buffer.data(), length)));
  }
  return names;
}

// Tells whether the key can be opened for reading values; one that denies access also gives false.
bool keyExists(const std::string& root, const std::string& path) {
  base::UniqueKey key;
  return openKey(root, path, KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
}

}  // namespace sys

namespace sys {

base::Error deleteKeyTree(const std::string& root, const std::string& path) {
  auto place = placeOf(root, path);
  if (!place || place->path.empty()) return invalidArgument();
  // Removes the key itself along with its subkeys and values. This is not one atomic step: after
  // an error, part of the tree may already be gone.
  const LSTATUS status = RegDeleteTreeW(place->root, place->path.c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return {};
  return base::winError(status);
}

}  // namespace sys
