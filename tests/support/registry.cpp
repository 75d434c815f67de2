#include "tests/support/registry.h"

#include <windows.h>

#include <cstring>

#include "base/text.h"
#include "base/utf.h"

namespace tweaktest {

namespace {
HKEY rootOf(const std::string& root) {
  return base::equalFold(root, "HKCU") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
}  // namespace

TestKey::TestKey(const std::string& name, const std::string& root)
    : root_(root), path_("Software\\TessaruneTests\\" + name) {
  rawDeleteTree(root_, path_);
}

TestKey::~TestKey() {
  rawDeleteTree(root_, path_);
}

RawValue rawRead(const std::string& root, const std::string& path, const std::string& name) {
  RawValue v;
  HKEY key;
  if (RegOpenKeyExW(rootOf(root), base::utf16(path).c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
    return v;
  DWORD type = 0, size = 0;
  const std::wstring wname = base::utf16(name);
  if (RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &size) == 0) {
    v.data.resize(size);
    if (RegQueryValueExW(key, wname.c_str(), nullptr, &type, v.data.data(), &size) == 0) {
      v.found = true;
      v.type = type;
      v.data.resize(size);
    }
  }
  RegCloseKey(key);
  return v;
}

void rawWrite(const std::string& root, const std::string& path, const std::string& name,
              uint32_t type, const std::vector<uint8_t>& data) {
  HKEY key;
  if (RegCreateKeyExW(rootOf(root), base::utf16(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != 0)
    return;
  RegSetValueExW(key, base::utf16(name).c_str(), 0, type, data.data(), DWORD(data.size()));
  RegCloseKey(key);
}

void rawWriteText(const std::string& root, const std::string& path, const std::string& name,
                  uint32_t type, const std::string& text) {
  const std::wstring w = base::utf16(text);
  std::vector<uint8_t> data((w.size() + 1) * sizeof(wchar_t));
  memcpy(data.data(), w.c_str(), data.size());
  rawWrite(root, path, name, type, data);
}

void rawWriteDword(const std::string& root, const std::string& path, const std::string& name,
                   uint32_t number) {
  std::vector<uint8_t> data(4);
  memcpy(data.data(), &number, 4);
  rawWrite(root, path, name, REG_DWORD, data);
}

bool rawKeyExists(const std::string& root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExW(rootOf(root), base::utf16(path).c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
    return false;
  RegCloseKey(key);
  return true;
}

void rawDeleteValue(const std::string& root, const std::string& path, const std::string& name) {
  RegDeleteKeyValueW(rootOf(root), base::utf16(path).c_str(), base::utf16(name).c_str());
}

void rawDeleteTree(const std::string& root, const std::string& path) {
  RegDeleteTreeW(rootOf(root), base::utf16(path).c_str());
  RegDeleteKeyW(rootOf(root), base::utf16(path).c_str());
}

std::string rawText(const RawValue& v) {
  std::wstring w(v.data.size() / 2, L'\0');
  memcpy(w.data(), v.data.data(), w.size() * 2);
  if (auto nul = w.find(L'\0'); nul != std::wstring::npos) w.resize(nul);
  return base::utf8(w);
}

uint32_t rawDword(const RawValue& v) {
  uint32_t n = 0;
  if (v.data.size() == 4) memcpy(&n, v.data.data(), 4);
  return n;
}

RestoreGuard::RestoreGuard(std::vector<sys::RegChange> locations,
                           std::vector<sys::RegChange> keys) {
  for (const auto& c : locations) saved_.push_back(sys::readValue(c.Root, c.Path, c.Name));
  for (const auto& k : keys)
    if (!rawKeyExists(k.Root, k.Path)) newKeys_.push_back(k);
}

RestoreGuard::~RestoreGuard() {
  for (const auto& v : saved_) sys::restoreValue(v);
  for (const auto& k : newKeys_) rawDeleteTree(k.Root, k.Path);
}

}  // namespace tweaktest
