// Stands for NVIDIA's nvapi64.dll: the single export "nvapi_QueryInterface" answers the
// driver-settings functions by their published ids, with NVAPI's structure versions and status
// codes. The driver's settings store lives in "nvapi.json" in the folder named by
// TESSARUNE_STANDINS, or else in %ProgramData%\TessaruneStandins, so that what one run saves
// the next one reads, as with a real driver:
//
//   {"profiles": {"Base Profile": {"settings": {"0x1057EB71": 1}, "predefined": {...}},
//                 "Fortnite": {...}},
//    "fail": ["load", "initialize", "save", "get:0x00A879CF", "set=-137"],
//    "missing": ["0x577DD202"]}
//
// "settings" are the values the profile holds, "predefined" the driver's shipped values that
// a profile falls back to; an application profile with neither inherits the base profile's
// (read with the base profile's location), and a setting found nowhere reads as
// NVAPI_SETTING_NOT_FOUND. Each "fail"
// entry names an operation (load, initialize, createSession, loadSettings, baseProfile, get,
// set, reset, save, find), optionally one setting id after ":" and a status after "="
// (NVAPI_ERROR otherwise); "load" makes the library refuse to load at all. "missing" lists
// function ids answered with a null address. "saves" counts the sessions saved. The file is read on
// every call, so a test can change the driver's behaviour while a program runs.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using NvU32 = uint32_t;
using NvStatus = int32_t;

constexpr NvStatus NVAPI_OK = 0;
constexpr NvStatus NVAPI_ERROR = -1;
constexpr NvStatus NVAPI_API_NOT_INITIALIZED = -4;
constexpr NvStatus NVAPI_INVALID_ARGUMENT = -5;
constexpr NvStatus NVAPI_INVALID_HANDLE = -8;
constexpr NvStatus NVAPI_INCOMPATIBLE_STRUCT_VERSION = -9;
constexpr NvStatus NVAPI_SETTING_NOT_FOUND = -160;
constexpr NvStatus NVAPI_PROFILE_NOT_FOUND = -163;

constexpr NvU32 kUnicodeChars = 2048;  // NvAPI_UnicodeString
constexpr NvU32 kBinaryBytes = 4096;   // NVDRS_BINARY_SETTING's data

// NVDRS_SETTING, version 1: 12320 bytes.
struct NvdrsSetting {
  NvU32 version;
  uint16_t settingName[kUnicodeChars];
  NvU32 settingId;
  NvU32 settingType;  // NVDRS_DWORD_TYPE = 0
  NvU32 settingLocation;
  NvU32 isCurrentPredefined;
  NvU32 isPredefinedValid;
  union {
    NvU32 u32PredefinedValue;
    uint8_t predefinedSpace[4 + kBinaryBytes];
  };
  union {
    NvU32 u32CurrentValue;
    uint8_t currentSpace[4 + kBinaryBytes];
  };
};
static_assert(sizeof(NvdrsSetting) == 12320);
constexpr NvU32 kSettingVersion1 = sizeof(NvdrsSetting) | (1u << 16);
constexpr NvU32 kCurrentProfileLocation = 0;  // NVDRS_CURRENT_PROFILE_LOCATION
constexpr NvU32 kBaseProfileLocation = 2;     // NVDRS_BASE_PROFILE_LOCATION

constexpr const char* kBaseProfile = "Base Profile";

std::wstring envValue(const wchar_t* name) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

std::wstring stateFile() {
  std::wstring folder = envValue(L"TESSARUNE_STANDINS");
  if (folder.empty()) folder = envValue(L"ProgramData") + L"\\TessaruneStandins";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\nvapi.json";
}

Json initialState() {
  // A driver as installed: the base profile holds nothing of its own, a few settings have the
  // driver's predefined values, and the driver ships a profile for Fortnite.
  Json state = {{"profiles", Json::object()}, {"fail", Json::array()}, {"missing", Json::array()}};
  state["profiles"][kBaseProfile] = {
      {"settings", Json::object()},
      {"predefined",
       {{"0x1057EB71", 0}, {"0x00A879CF", 0x60925292}, {"0x00CE2691", 0}, {"0x0064B541", 0}}}};
  state["profiles"]["Fortnite"] = {{"settings", Json::object()},
                                   {"predefined", {{"0x00638E8F", 1}}}};
  return state;
}

Json loadState() {
  HANDLE file = CreateFileW(stateFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return initialState();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  Json state = Json::parse(text, nullptr, false);
  return state.is_object() ? state : initialState();
}

void saveState(const Json& state) {
  const std::wstring path = stateFile();
  const std::wstring temp = path + L".tmp";
  const std::string text = state.dump(2);
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(file);
  MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string hexId(NvU32 id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

bool sameId(const std::string& text, NvU32 id) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  return end != text.c_str() && *end == '\0' && value == id;
}

// The status the state file tells the operation to fail with, or NVAPI_OK.
NvStatus toldToFail(const Json& state, const std::string& op, NvU32 id = 0) {
  auto fail = state.find("fail");
  if (fail == state.end() || !fail->is_array()) return NVAPI_OK;
  for (const auto& entry : *fail) {
    if (!entry.is_string()) continue;
    std::string rule = entry.get<std::string>();
    NvStatus status = NVAPI_ERROR;
    if (auto eq = rule.find('='); eq != std::string::npos) {
      status = static_cast<NvStatus>(std::strtol(rule.c_str() + eq + 1, nullptr, 10));
      rule.resize(eq);
    }
    std::string onlyId;
    if (auto colon = rule.find(':'); colon != std::string::npos) {
      onlyId = rule.substr(colon + 1);
      rule.resize(colon);
    }
    if (rule != op) continue;
    if (!onlyId.empty() && !sameId(onlyId, id)) continue;
    return status;
  }
  return NVAPI_OK;
}

// A session: the profiles as loaded, changed in memory until saved.
struct Session {
  Json profiles = Json::object();
  bool loaded = false;
  std::vector<std::string*> handles;  // profile handles: names, owned here
};

std::map<Session*, bool> sessions;
CRITICAL_SECTION guard;
bool initialized = false;

struct Lock {
  Lock() { EnterCriticalSection(&guard); }
  ~Lock() { LeaveCriticalSection(&guard); }
};

Session* sessionOf(void* handle) {
  auto it = sessions.find(static_cast<Session*>(handle));
  return it == sessions.end() ? nullptr : it->first;
}

// The profile's name, when the handle is one this session gave out.
const std::string* profileOf(Session* s, void* handle) {
  for (std::string* name : s->handles)
    if (name == handle) return name;
  return nullptr;
}

void* handleFor(Session* s, const std::string& name) {
  for (std::string* known : s->handles)
    if (*known == name) return known;
  s->handles.push_back(new std::string(name));
  return s->handles.back();
}

Json& profileJson(Session* s, const std::string& name) {
  Json& p = s->profiles[name];
  if (!p.is_object()) p = Json::object();
  if (!p.contains("settings") || !p["settings"].is_object()) p["settings"] = Json::object();
  if (!p.contains("predefined") || !p["predefined"].is_object()) p["predefined"] = Json::object();
  return p;
}

// Every function of the driver-settings interface checks the same things first.
NvStatus ready(const Json& state, const char* op, NvU32 id = 0) {
  if (!initialized) return NVAPI_API_NOT_INITIALIZED;
  return toldToFail(state, op, id);
}

NvStatus nvInitialize() {
  Lock lock;
  if (NvStatus failing = toldToFail(loadState(), "initialize")) return failing;
  initialized = true;
  return NVAPI_OK;
}

NvStatus createSession(void** session) {
  Lock lock;
  if (!session) return NVAPI_INVALID_ARGUMENT;
  if (NvStatus failing = ready(loadState(), "createSession")) return failing;
  auto* s = new Session;
  sessions[s] = true;
  *session = s;
  return NVAPI_OK;
}

NvStatus destroySession(void* session) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  for (std::string* name : s->handles) delete name;
  sessions.erase(s);
  delete s;
  return NVAPI_OK;
}

NvStatus loadSettings(void* session) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  const Json state = loadState();
  if (NvStatus failing = ready(state, "loadSettings")) return failing;
  auto profiles = state.find("profiles");
  s->profiles = profiles != state.end() && profiles->is_object() ? *profiles : Json::object();
  s->loaded = true;
  return NVAPI_OK;
}

NvStatus saveSettings(void* session) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  Json state = loadState();
  if (NvStatus failing = ready(state, "save")) return failing;
  state["profiles"] = s->profiles;
  state["saves"] = state.value("saves", 0) + 1;
  saveState(state);
  return NVAPI_OK;
}

NvStatus getBaseProfile(void* session, void** profile) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  if (!profile) return NVAPI_INVALID_ARGUMENT;
  if (NvStatus failing = ready(loadState(), "baseProfile")) return failing;
  profileJson(s, kBaseProfile);
  *profile = handleFor(s, kBaseProfile);
  return NVAPI_OK;
}

NvStatus findProfileByName(void* session, const uint16_t* name, void** profile) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  if (!name || !profile) return NVAPI_INVALID_ARGUMENT;
  if (NvStatus failing = ready(loadState(), "find")) return failing;
  std::wstring wide;
  for (NvU32 i = 0; i < kUnicodeChars && name[i]; ++i)
    wide.push_back(static_cast<wchar_t>(name[i]));
  std::string utf8(wide.size() * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                    utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? n : 0);
  if (!s->profiles.contains(utf8)) return NVAPI_PROFILE_NOT_FOUND;
  *profile = handleFor(s, utf8);
  return NVAPI_OK;
}

NvStatus getSetting(void* session, void* profile, NvU32 id, NvdrsSetting* setting) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  const std::string* name = profileOf(s, profile);
  if (!name) return NVAPI_INVALID_HANDLE;
  if (!setting) return NVAPI_INVALID_ARGUMENT;
  if (setting->version != kSettingVersion1) return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
  if (NvStatus failing = ready(loadState(), "get", id)) return failing;
  const std::string key = hexId(id);
  // A profile that neither holds the setting nor has a predefined value for it inherits the
  // base profile's, as every application profile does.
  std::string from = *name;
  if (from != kBaseProfile && !profileJson(s, from)["settings"].contains(key) &&
      !profileJson(s, from)["predefined"].contains(key))
    from = kBaseProfile;
  const Json& p = profileJson(s, from);
  const bool held = p["settings"].contains(key);
  const bool predefined = p["predefined"].contains(key);
  if (!held && !predefined) return NVAPI_SETTING_NOT_FOUND;
  std::memset(reinterpret_cast<uint8_t*>(setting) + 4, 0, sizeof(NvdrsSetting) - 4);
  setting->settingId = id;
  setting->settingType = 0;
  setting->settingLocation = from == *name ? kCurrentProfileLocation : kBaseProfileLocation;
  setting->isPredefinedValid = predefined ? 1 : 0;
  if (predefined) setting->u32PredefinedValue = p["predefined"][key].get<NvU32>();
  setting->u32CurrentValue = held ? p["settings"][key].get<NvU32>() : setting->u32PredefinedValue;
  setting->isCurrentPredefined =
      predefined && setting->u32CurrentValue == setting->u32PredefinedValue ? 1 : 0;
  return NVAPI_OK;
}

NvStatus setSetting(void* session, void* profile, const NvdrsSetting* setting) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  const std::string* name = profileOf(s, profile);
  if (!name) return NVAPI_INVALID_HANDLE;
  if (!setting) return NVAPI_INVALID_ARGUMENT;
  if (setting->version != kSettingVersion1) return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
  if (setting->settingType != 0) return NVAPI_INVALID_ARGUMENT;
  if (NvStatus failing = ready(loadState(), "set", setting->settingId)) return failing;
  profileJson(s, *name)["settings"][hexId(setting->settingId)] = setting->u32CurrentValue;
  return NVAPI_OK;
}

NvStatus restoreDefault(void* session, void* profile, NvU32 id) {
  Lock lock;
  Session* s = sessionOf(session);
  if (!s) return NVAPI_INVALID_HANDLE;
  const std::string* name = profileOf(s, profile);
  if (!name) return NVAPI_INVALID_HANDLE;
  if (NvStatus failing = ready(loadState(), "reset", id)) return failing;
  Json& p = profileJson(s, *name);
  const std::string key = hexId(id);
  if (p["settings"].erase(key) == 0 && !p["predefined"].contains(key))
    return NVAPI_SETTING_NOT_FOUND;
  return NVAPI_OK;
}

void* functionFor(NvU32 id) {
  switch (id) {
    case 0x0150E828:
      return reinterpret_cast<void*>(&nvInitialize);
    case 0x0694D52E:
      return reinterpret_cast<void*>(&createSession);
    case 0x375DBD6B:
      return reinterpret_cast<void*>(&loadSettings);
    case 0xDA8466A0:
      return reinterpret_cast<void*>(&getBaseProfile);
    case 0x73BF8338:
      return reinterpret_cast<void*>(&getSetting);
    case 0x577DD202:
      return reinterpret_cast<void*>(&setSetting);
    case 0x53F0381E:
      return reinterpret_cast<void*>(&restoreDefault);
    case 0xFCBC7E14:
      return reinterpret_cast<void*>(&saveSettings);
    case 0xDAD9CFF8:
      return reinterpret_cast<void*>(&destroySession);
    case 0x7E4A9A0B:
      return reinterpret_cast<void*>(&findProfileByName);
    default:
      return nullptr;
  }
}

bool toldMissing(const Json& state, NvU32 id) {
  auto missing = state.find("missing");
  if (missing == state.end() || !missing->is_array()) return false;
  for (const auto& entry : *missing)
    if (entry.is_string() && sameId(entry.get<std::string>(), id)) return true;
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) void* nvapi_QueryInterface(NvU32 id) {
  Lock lock;
  if (toldMissing(loadState(), id)) return nullptr;
  return functionFor(id);
}

// Not part of NVAPI: how many sessions are open now, so tests can see that every one that
// was created was also destroyed.
extern "C" __declspec(dllexport) int nvapi_standin_OpenSessions() {
  Lock lock;
  return static_cast<int>(sessions.size());
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Set up first: a refused load is followed by DLL_PROCESS_DETACH.
    InitializeCriticalSection(&guard);
    if (toldToFail(loadState(), "load")) return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    DeleteCriticalSection(&guard);
  }
  return TRUE;
}
