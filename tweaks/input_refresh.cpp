#include "tweaks/input_refresh.h"

#include <windows.h>

#include "base/text.h"
#include "tweaks/system_names.h"

namespace tweaks {

int leadingNumber(const std::string& text) {
  const std::string_view t = base::trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long n = 0;
  bool digits = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    digits = true;
    if (n < 1000000000) n = n * 10 + (t[i] - '0');
  }
  if (!digits) return 0;
  return static_cast<int>(negative ? -n : n);
}

bool applyMouseFromRegistry() {
  auto number = [](const char* name) {
    return leadingNumber(readValue("HKCU", "Control Panel\\Mouse", name).SZ);
  };
  int mouse[3] = {number("MouseThreshold1"), number("MouseThreshold2"), number("MouseSpeed")};
  const std::string sensitivityText =
      readValue("HKCU", "Control Panel\\Mouse", "MouseSensitivity").SZ;
  const int sensitivity = base::trim(sensitivityText).empty() ? 10 : leadingNumber(sensitivityText);
  // Windows reads the speed from the pointer argument; Wine reads the first argument, which
  // Windows ignores for this call, so the speed goes in both.
  if (sensitivity >= 1 && sensitivity <= 20)
    SystemParametersInfoW(SPI_SETMOUSESPEED, sensitivity,
                          reinterpret_cast<void*>(static_cast<intptr_t>(sensitivity)),
                          SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  return SystemParametersInfoW(SPI_SETMOUSE, 0, mouse, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

bool applyKeyboardFromRegistry() {
  auto number = [](const char* name) {
    return leadingNumber(readValue("HKCU", "Control Panel\\Keyboard", name).SZ);
  };
  const int delay = number("KeyboardDelay");
  const int speed = number("KeyboardSpeed");
  const bool speedSet = SystemParametersInfoW(SPI_SETKEYBOARDSPEED, speed, nullptr,
                                              SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  const bool delaySet = SystemParametersInfoW(SPI_SETKEYBOARDDELAY, delay, nullptr,
                                              SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  return speedSet && delaySet;
}

}  // namespace tweaks
