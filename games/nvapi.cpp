#include "games/nvapi.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/utf.h"

namespace games {

namespace {

using QueryInterface = void* (*)(uint32_t);

// NVDRS_SETTING, version 1: 12320 bytes, the size in the low 16 bits of the version word.
constexpr size_t kSettingSize = 12320;
constexpr uint32_t kSettingVersion = kSettingSize | (1u << 16);
constexpr size_t kSettingIdAt = 4 + 4096;  // after the version and the 2048-unit name
constexpr size_t kSettingTypeAt = kSettingIdAt + 4;
constexpr size_t kLocationAt = kSettingTypeAt + 4;
constexpr size_t kIsCurrentPredefinedAt = kSettingTypeAt + 8;      // after the type and location
constexpr size_t kCurrentValueAt = kSettingTypeAt + 4 * 4 + 4100;  // after the predefined value
constexpr size_t kUnicodeChars = 2048;

std::mutex loadLock;
HMODULE library = nullptr;
QueryInterface query = nullptr;  // set only after a complete success

QueryInterface loaded() {
  std::lock_guard<std::mutex> lock(loadLock);
  return query;
}

struct settingBuffer {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kSettingSize, 0);
  settingBuffer() { put(0, kSettingVersion); }
  void put(size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
  uint32_t get(size_t at) const {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  }
  void* data() { return bytes.data(); }
};

}  // namespace

base::Error nvInit() {
  std::lock_guard<std::mutex> lock(loadLock);
  if (query) return {};
  if (!library) library = LoadLibraryExW(L"nvapi64.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library) return base::Error("no NVIDIA graphics card or driver was found on this PC");
  auto found = reinterpret_cast<QueryInterface>(
      reinterpret_cast<void*>(GetProcAddress(library, "nvapi_QueryInterface")));
  if (!found) {
    FreeLibrary(library);
    library = nullptr;
    return base::Error(
        base::strf("the NVIDIA driver on this PC is too old. Update it from %s", kNvidiaSite));
  }
  auto initialize = reinterpret_cast<uintptr_t (*)()>(found(kNvInitialize));
  if (!initialize || static_cast<int32_t>(static_cast<uint32_t>(initialize())) != 0) {
    FreeLibrary(library);
    library = nullptr;
    return base::Error("the NVIDIA driver didn't start. Update your driver and try again");
  }
  query = found;
  return {};
}

void nvForget() {
  std::lock_guard<std::mutex> lock(loadLock);
  if (library) FreeLibrary(library);
  library = nullptr;
  query = nullptr;
}

base::Result<void*> nvFunc(uint32_t id) {
  QueryInterface q = loaded();
  void* fn = q ? q(id) : nullptr;
  if (!fn)
    return base::fail<void*>(
        base::strf("this NVIDIA driver doesn't support that setting (0x%08X)", id));
  return {fn, {}};
}

nvSessionHandle::~nvSessionHandle() {
  if (session_) nvCall(kNvDestroySession, session_);
}

nvSessionHandle::nvSessionHandle(nvSessionHandle&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)),
      profile_(std::exchange(other.profile_, nullptr)) {}

nvSessionHandle& nvSessionHandle::operator=(nvSessionHandle&& other) noexcept {
  if (this != &other) {
    if (session_) nvCall(kNvDestroySession, session_);
    session_ = std::exchange(other.session_, nullptr);
    profile_ = std::exchange(other.profile_, nullptr);
  }
  return *this;
}

base::Result<nvSessionHandle> nvSession() {
  if (base::Error e = nvInit()) return {nvSessionHandle(), e};
  void* session = nullptr;
  nvStatusCode created = nvCall(kNvCreateSession, &session);
  if (created.error || created.status != 0 || !session)
    return {nvSessionHandle(),
            base::Error(base::strf("couldn't open NVIDIA settings (%d)", created.status))};
  nvSessionHandle handle(session, nullptr);
  nvStatusCode load = nvCall(kNvLoadSettings, session);
  if (load.error || load.status != 0)
    return {nvSessionHandle(),
            base::Error(base::strf("couldn't read NVIDIA settings (%d)", load.status))};
  void* profile = nullptr;
  nvStatusCode base = nvCall(kNvGetBaseProfile, session, &profile);
  if (base.error || base.status != 0)
    return {nvSessionHandle(),
            base::Error(base::strf("couldn't open the Global profile (%d)", base.status))};
  handle.release();
  return {nvSessionHandle(session, profile), {}};
}

base::Result<nvValue> nvGet(void* session, void* profile, uint32_t id) {
  settingBuffer setting;
  nvStatusCode got = nvCall(kNvGetSetting, session, profile, id, setting.data());
  if (got.error) return {{}, got.error};
  if (got.status == kNvSettingNotFound) return {{0, false}, {}};
  if (got.status != 0)
    return base::fail<nvValue>(base::strf("couldn't read an NVIDIA setting (%d)", got.status));
  nvValue v;
  v.value = setting.get(kCurrentValueAt);
  v.found = true;
  v.predefined = setting.get(kIsCurrentPredefinedAt) != 0;
  v.inherited = setting.get(kLocationAt) != kNvCurrentProfileLocation;
  return {v, {}};
}

base::Error nvSet(void* session, void* profile, uint32_t id, uint32_t value) {
  settingBuffer setting;
  setting.put(kSettingIdAt, id);
  setting.put(kSettingTypeAt, 0);  // NVDRS_DWORD_TYPE
  setting.put(kCurrentValueAt, value);
  nvStatusCode set = nvCall(kNvSetSetting, session, profile, setting.data());
  if (set.error) return set.error;
  if (set.status != 0)
    return base::Error(base::strf("the NVIDIA driver didn't accept the change (%d)", set.status));
  return {};
}

base::Error nvRestoreOne(void* session, void* profile, uint32_t id,
                         const sys::TweakBackup& backup) {
  if (backup.Values.empty()) return {};
  const sys::SavedValue& saved = backup.Values.front();
  if (saved.Existed) return nvSet(session, profile, id, saved.DW);
  nvStatusCode reset = nvCall(kNvRestoreDefault, session, profile, id);
  if (reset.error) return reset.error;
  if (reset.status != 0 && reset.status != kNvSettingNotFound)
    return base::Error(base::strf("couldn't reset an NVIDIA setting (%d)", reset.status));
  return {};
}

base::Error nvSave(void* session) {
  nvStatusCode saved = nvCall(kNvSaveSettings, session);
  if (saved.error || saved.status != 0)
    return base::Error(base::strf("the NVIDIA driver didn't save the settings (%d)", saved.status));
  return {};
}

base::Result<void*> nvProfileByName(void* session, const std::string& name) {
  std::vector<uint16_t> buffer(kUnicodeChars, 0);
  const std::wstring wide = base::utf16(name);
  std::copy_n(wide.begin(), std::min(wide.size(), kUnicodeChars), buffer.begin());
  void* profile = nullptr;
  nvStatusCode found = nvCall(kNvFindProfileByName, session, buffer.data(), &profile);
  if (found.error) return {nullptr, found.error};
  if (found.status != 0)
    return base::fail<void*>(base::strf(
        "the NVIDIA driver has no Fortnite profile. Update your driver from %s", kNvidiaSite));
  return {profile, {}};
}

}  // namespace games
