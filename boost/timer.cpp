#include "boost/timer.h"

#include <atomic>

#include "base/text.h"
#include "system/ntdll.h"
#include "core/activity.h"
#include "core/settings.h"
#include "system/registry.h"

namespace boost {

namespace {

std::atomic<bool> requested{false};

constexpr uint32_t kHalfMs = 5000;  // 0.5 ms in 100 ns units

bool globalModeOn() {
  const sys::SavedValue v =
      sys::readValue("HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\kernel",
                     "GlobalTimerResolutionRequests");
  return v.Existed && v.Type == sys::kRegDword && v.DW == 1;
}

sys::ntdll::timerResolutions resolutions() {
  sys::ntdll::timerResolutions r;
  sys::ntdll::queryTimerResolution(r);
  return r;
}

}  // namespace

timerInfo timerStatus() {
  const sys::ntdll::timerResolutions r = resolutions();
  return {requested.load(), r.current / 10000.0, r.finest / 10000.0, globalModeOn()};
}

bool timerRequested() {
  return requested.load();
}

base::Result<timerInfo> setTimerResWith(bool on, const timerRequest& request) {
  const uint32_t finest = resolutions().finest;
  const uint32_t desired = finest ? finest : kHalfMs;
  const int32_t status = request(desired, on);
  if (status != 0 && on)
    return {timerStatus(), base::Error(base::strf("Windows refused the timer request (0x%x)",
                                                  static_cast<uint32_t>(status)))};
  requested = on;
  core::updateSettings([on](core::appSettings& s) { s.timerRes = on; });
  core::logActivity("Timer resolution", on ? "0.5 ms timer on" : "Timer back to default");
  return {timerStatus(), {}};
}

base::Result<timerInfo> setTimerRes(bool on) {
  return setTimerResWith(on, [](uint32_t desired, bool set) {
    uint32_t current = 0;
    return sys::ntdll::setTimerResolution(desired, set, current);
  });
}

namespace {

void previewTimer(base::revertPreview& p) {
  p.timer = timerRequested();
}

void putBackTimer(std::vector<base::result>& rows) {
  if (timerRequested())
    rows.push_back(base::resultOf("0.5 ms timer resolution", setTimerRes(false).error));
}

}  // namespace

base::revertPart timerRevertPart() {
  return {previewTimer, putBackTimer};
}

}  // namespace boost
