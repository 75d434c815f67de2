#include "tests/games/nv_driver.h"

#include <windows.h>

#include "base/files.h"
#include "tests/support/fixtures.h"
#include "base/text.h"
#include "core/datadir.h"
#include "games/nvclocks.h"
#include "system/backups.h"
#include "system/registry.h"
#include "base/utf.h"

namespace games::nvtest {

std::string settingKey(uint32_t id) {
  return base::strf("0x%08X", id);
}

Driver::Driver(const base::Json& base, const base::Json& fortnite) {
  base::Json state = base::Json::object();
  state["profiles"]["Base Profile"] = {{"settings", base}, {"predefined", base::Json::object()}};
  state["profiles"]["Fortnite"] = {{"settings", fortnite}, {"predefined", base::Json::object()}};
  state["fail"] = base::Json::array();
  write(state);
}

base::Json Driver::read() const {
  return base::decode(testsupport::readText(dir_.file("nvapi.json"))).value;
}

void Driver::write(const base::Json& state) const {
  testsupport::writeText(dir_.file("nvapi.json"), base::encodeFile(state));
}

void Driver::fail(const base::Json& ops, const base::Json& missing) const {
  base::Json state = read();
  state["fail"] = ops;
  state["missing"] = missing;
  write(state);
}

base::Json Driver::held(const std::string& profile) const {
  return read()["profiles"][profile]["settings"];
}

void Driver::hold(uint32_t id, uint32_t value, const std::string& profile) const {
  base::Json state = read();
  state["profiles"][profile]["settings"][settingKey(id)] = value;
  write(state);
}

int Driver::saves() const {
  const base::Json state = read();
  return state.contains("saves") ? state["saves"].get<int>() : 0;
}

void addAdapters() {
  const std::string nvidia = std::string(kDisplayClass) + "\\0001";
  const std::string intel = std::string(kDisplayClass) + "\\0002";
  sys::writeChange(sys::sz("HKLM", nvidia, "ProviderName", "NVIDIA"));
  sys::writeChange(sys::sz("HKLM", nvidia, "DriverDesc", "NVIDIA GeForce RTX 3060 Laptop GPU"));
  sys::writeChange(sys::sz("HKLM", intel, "ProviderName", "Intel Corporation"));
  sys::writeChange(sys::sz("HKLM", intel, "DriverDesc", "Intel(R) UHD Graphics"));
}

void removeAdapters() {
  for (const char* name : {"\\0001", "\\0002"})
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, base::utf16(std::string(kDisplayClass) + name).c_str());
}

void freshStart() {
  sys::clearBackups();
  const std::string path = sys::backupFile();
  if (base::isDir(path)) base::removeTree(path);
  DeleteFileW(base::utf16(path).c_str());
  base::removeTree(core::logPath());
}

int openSessions() {
  HMODULE library = GetModuleHandleW(L"nvapi64.dll");
  if (!library) return -1;
  auto count = reinterpret_cast<int (*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "nvapi_standin_OpenSessions")));
  return count ? count() : -1;
}

std::string systemLibrary() {
  wchar_t folder[MAX_PATH];
  GetSystemDirectoryW(folder, MAX_PATH);
  return base::utf8(folder) + "\\nvapi64.dll";
}

std::string buildFile(const std::string& name) {
  return base::joinPath(testsupport::binFolder(), name);
}

}  // namespace games::nvtest
