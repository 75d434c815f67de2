// The NVIDIA driver's settings interface (NVAPI): nvapi64.dll from the system folder only, each
// function looked up through "nvapi_QueryInterface" by its published id every time it is
// called, and driver-settings sessions that are destroyed on every path.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/error.h"
#include "system/backups.h"

namespace games {

// Published NVAPI function ids.
inline constexpr uint32_t kNvInitialize = 0x0150E828;
inline constexpr uint32_t kNvCreateSession = 0x0694D52E;
inline constexpr uint32_t kNvLoadSettings = 0x375DBD6B;
inline constexpr uint32_t kNvGetBaseProfile = 0xDA8466A0;
inline constexpr uint32_t kNvGetSetting = 0x73BF8338;
inline constexpr uint32_t kNvSetSetting = 0x577DD202;
inline constexpr uint32_t kNvRestoreDefault = 0x53F0381E;
inline constexpr uint32_t kNvSaveSettings = 0xFCBC7E14;
inline constexpr uint32_t kNvDestroySession = 0xDAD9CFF8;
inline constexpr uint32_t kNvFindProfileByName = 0x7E4A9A0B;

inline constexpr int32_t kNvSettingNotFound = -160;
// NVDRS_SETTING's location of the value read: the profile asked for itself holds it; any
// other location (the global, base or default profile) means the profile only inherits it.
inline constexpr uint32_t kNvCurrentProfileLocation = 0;

// Where the driver messages send the user.
inline constexpr const char* kNvidiaSite = "www.nvidia.com";

// Loads NVAPI once per process; a failed attempt is made again in full by the next call.
base::Error nvInit();
// Forgets the loaded library, so that the next call loads it afresh. Only tests need this:
// they change the library in the system folder under one running process.
void nvForget();

// The function's address, or "this NVIDIA driver doesn't support that setting (0x…)".
base::Result<void*> nvFunc(uint32_t id);

struct nvStatusCode {
  int32_t status = 0;
  base::Error error;  // the lookup failed: nothing was called
};

// Looks the function up and calls it with pointer-sized arguments; the status is the low 32
// bits of what it returns.
template <class... Args>
nvStatusCode nvCall(uint32_t id, Args... args) {
  base::Result<void*> fn = nvFunc(id);
  if (!fn.ok()) return {0, fn.error};
  using Fn = uintptr_t (*)(decltype((uintptr_t)args)...);
  const uintptr_t result = reinterpret_cast<Fn>(fn.value)((uintptr_t)args...);
  return {static_cast<int32_t>(static_cast<uint32_t>(result)), {}};
}

// An open driver-settings session on the base profile, destroyed with the object.
class nvSessionHandle {
 public:
  nvSessionHandle() = default;
  nvSessionHandle(void* session, void* profile) : session_(session), profile_(profile) {}
  ~nvSessionHandle();
  nvSessionHandle(nvSessionHandle&& other) noexcept;
  nvSessionHandle& operator=(nvSessionHandle&& other) noexcept;
  nvSessionHandle(const nvSessionHandle&) = delete;
  nvSessionHandle& operator=(const nvSessionHandle&) = delete;

  void* session() const { return session_; }
  void* profile() const { return profile_; }
  // Gives the session up without destroying it.
  void* release() { return std::exchange(session_, nullptr); }

 private:
  void* session_ = nullptr;
  void* profile_ = nullptr;
};

// Opens a session with the driver's settings loaded, on the base profile.
base::Result<nvSessionHandle> nvSession();

struct nvValue {
  uint32_t value = 0;
  bool found = false;       // the setting has a value for the profile
  bool predefined = false;  // and it is the driver's own default, not one set on the profile
  bool inherited = false;   // and it comes from another profile (the base one), not this one

  // Whether a restore should write the value back: a driver default or an inherited value is
  // restored by resetting the setting, so that the profile keeps following the default or
  // the profile it inherits from.
  bool setOnProfile() const { return found && !predefined && !inherited; }
};
base::Result<nvValue> nvGet(void* session, void* profile, uint32_t id);
base::Error nvSet(void* session, void* profile, uint32_t id, uint32_t value);
// Puts a setting back as its backup's first saved value holds it: the value written back when
// the profile held one, else the setting reset to the driver's default. An empty backup does
// nothing.
base::Error nvRestoreOne(void* session, void* profile, uint32_t id, const sys::TweakBackup& backup);
// Saves the session's changes to the driver's store; "%d" of the message is the status.
base::Error nvSave(void* session);
base::Result<void*> nvProfileByName(void* session, const std::string& name);

}  // namespace games
