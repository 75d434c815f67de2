// Stands in for DISM on the running system (/Online): the reserved storage state, for
// /Get-ReservedStorageState and /Set-ReservedStorageState /State:Enabled|Disabled. State in
// dism.json: "reservedStorage" (on or off) and "servicing" (an update is being installed, so
// the state cannot change).
#include <windows.h>

#include "standin.h"

using standin::Json;

namespace {

const char* const kBanner =
    "\nDeployment Image Servicing and Management tool\nVersion: 10.0.22621.2792\n\n";
const char* const kImage = "Image Version: 10.0.22631.2861\n\n";
const char* const kLog = "\nThe DISM log file can be found at C:\\WINDOWS\\Logs\\DISM\\dism.log\n";

Json initialState() {
  return Json{{"reservedStorage", true}, {"servicing", false}};
}

int fail(unsigned long code, const std::string& detail, bool online = true) {
  char number[16];
  snprintf(number, sizeof(number), code > 0xffff ? "0x%08lx" : "%lu", code);
  standin::out(std::string(kBanner) + (online ? kImage : "") + "Error: " + number + "\n\n" +
               detail + "\n" + kLog);
  return static_cast<int>(code);
}

int succeed(const std::string& text) {
  standin::out(std::string(kBanner) + kImage + text + "The operation completed successfully.\n");
  return 0;
}

}  // namespace

int main() {
  const auto args = standin::arguments();
  if (standin::toldToFail("dism", standin::joined(args)))
    return fail(740,
                "Elevated permissions are required to run DISM.\nUse an elevated command prompt to "
                "complete these tasks.",
                false);
  if (args.size() < 2 || !standin::same(args[0], "/Online"))
    return fail(87,
                "The " + (args.empty() ? std::string("/?") : args[0]) +
                    " option is unknown.\nFor more information, refer to the help by running "
                    "DISM.exe /?.",
                false);
  Json state = standin::loadState("dism", initialState());
  if (args.size() == 2 && standin::same(args[1], "/Get-ReservedStorageState"))
    return succeed(std::string("Reserved storage is ") +
                   (state["reservedStorage"].get<bool>() ? "enabled" : "disabled") + ".\n\n");
  if (args.size() == 3 && standin::same(args[1], "/Set-ReservedStorageState")) {
    const std::string to = standin::lower(args[2]);
    if (to != "/state:enabled" && to != "/state:disabled")
      return fail(87, "The " + args[2] + " option is unknown.");
    if (state["servicing"].get<bool>())
      return fail(0x800f0826,
                  "This operation is not supported when reserved storage is in use. Please wait "
                  "for any servicing operations to complete and then try again later.");
    state["reservedStorage"] = to == "/state:enabled";
    standin::saveState("dism", state);
    return succeed("");
  }
  return fail(87, "The " + args[1] +
                      " option is unknown.\nFor more information, refer to the help "
                      "by running DISM.exe /?.");
}
