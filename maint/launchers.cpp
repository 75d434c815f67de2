#include "maint/launchers.h"

#include <windows.h>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/activity.h"
#include "system/tools.h"

namespace maint {

std::string repairCommandLine(const std::string& dism, const std::string& sfc) {
  return "cmd.exe /c \"title Tessarune - Repair Windows & echo Step 1 of 2: DISM is repairing the "
         "Windows component store... & echo. & " +
         dism +
         " /Online /Cleanup-Image /RestoreHealth & echo. & echo Step 2 of 2: SFC is checking "
         "system files... & echo. & " +
         sfc +
         " /scannow & echo. & echo Repair finished. Restart your PC if anything was fixed. & "
         "pause\"";
}

base::Error launchRepair() {
  const auto dism = sys::consoleTool("dism");
  if (dism.error) return dism.error;
  const auto sfc = sys::consoleTool("sfc");
  if (sfc.error) return sfc.error;
  return sys::startConsole(repairCommandLine(dism.value, sfc.value));
}

base::Error optimizeDrives() {
  core::logActivity("Repair", "Optimized drives");
  const auto defrag = sys::consoleTool("defrag");
  if (defrag.error) return defrag.error;
  return sys::launchConsole("Optimize drives",
                            "echo Trimming SSDs and defragmenting hard drives... & echo. & " +
                                defrag.value + " /C /O /U /V");
}

// The wizard gets no console, but is not started hidden: a hidden start would hand SW_HIDE
// to the wizard's first window and nothing would open.
base::Error openSystemRestore() {
  const auto path = sys::toolPath("rstrui.exe");
  if (path.error) return path.error;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  std::wstring line = L"rstrui.exe";
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(base::utf16(path.value).c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return base::Error(base::strf("couldn't start %s: %s", base::baseName(path.value).c_str(),
                                  base::winErrorText(GetLastError()).c_str()));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace maint
