#include "tests/net/net_fixture.h"

#include <windows.h>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "system/interfaces.h"
#include "system/backups.h"

namespace nettest {

namespace {

void removeBackupFile() {
  const std::string path = sys::backupFile();
  if (base::isDir(path)) base::removeTree(path);
  DeleteFileW(base::utf16(path).c_str());
}

void setText(HKEY key, const std::string& name, DWORD type, const std::wstring& data) {
  RegSetValueExW(key, base::utf16(name).c_str(), 0, type,
                 reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

void NetTest::SetUp() {
  sys::clearBackups();
  removeBackupFile();
  dir_ = std::make_unique<testsupport::ScratchDir>("standins");
  where_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDINS", dir_->path());
  fail_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDIN_FAIL", "");
}

void NetTest::TearDown() {
  for (const std::string& key : keys_) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, base::utf16(key).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, base::utf16(key).c_str());
  }
  sys::clearBackups();
  removeBackupFile();
  fail_.reset();
  where_.reset();
  dir_.reset();
}

std::string NetTest::keyOf(const std::string& guid) {
  return std::string(sys::kInterfacesPath) + "\\" + guid;
}

void NetTest::addInterface(const Interface& i) {
  const std::string path = keyOf(i.guid);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, base::utf16(path).c_str());
  keys_.push_back(path);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, base::utf16(path).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD dhcp = i.dhcpAddress.empty() ? 0 : 1;
  RegSetValueExW(key, L"EnableDHCP", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dhcp),
                 sizeof(dhcp));
  if (!i.dhcpAddress.empty()) setText(key, "DhcpIPAddress", REG_SZ, base::utf16(i.dhcpAddress));
  if (!i.fixedAddress.empty()) setText(key, "IPAddress", REG_SZ, base::utf16(i.fixedAddress));
  if (!i.fixedMulti.empty())
    setText(key, "IPAddress", REG_MULTI_SZ, base::utf16(i.fixedMulti) + std::wstring(1, L'\0'));
  if (i.nameServer != "\x01") setText(key, "NameServer", REG_SZ, base::utf16(i.nameServer));
  if (!i.dhcpNameServer.empty())
    setText(key, "DhcpNameServer", REG_SZ, base::utf16(i.dhcpNameServer));
  RegCloseKey(key);
}

std::string NetTest::nameServer(const std::string& guid) {
  wchar_t buffer[512];
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, base::utf16(keyOf(guid)).c_str(), L"NameServer", RRF_RT_ANY,
                   &type, buffer, &size) != ERROR_SUCCESS)
    return "<missing>";
  if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
  return base::utf8(std::wstring(buffer));
}

std::vector<std::string> NetTest::runs(const std::string& tool) const {
  auto text = base::readFile(base::joinPath(dir_->path(), tool + ".runs"));
  std::vector<std::string> lines;
  if (!text.ok()) return lines;
  for (const std::string& line : base::split(text.value, '\n'))
    if (!line.empty()) lines.push_back(std::string(base::trim(line)));
  return lines;
}

void NetTest::failCommands(const std::string& commands) {
  fail_.reset();
  fail_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDIN_FAIL", commands);
}

std::string NetTest::backupText() const {
  auto text = base::readFile(sys::backupFile());
  return text.ok() ? text.value : "";
}

}  // namespace nettest
