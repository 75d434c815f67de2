#include "tests/support/services.h"

#include <stdexcept>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"

namespace testsupport {

namespace {

base::UniqueScHandle manager() {
  return base::UniqueScHandle(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

base::UniqueScHandle open(SC_HANDLE scm, const std::string& name) {
  return base::UniqueScHandle(OpenServiceW(scm, base::utf16(name).c_str(), SERVICE_ALL_ACCESS));
}

SERVICE_STATUS_PROCESS statusOf(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                       sizeof(status), &needed);
  return status;
}

// The stand-in in the system folder, where Windows keeps its own service programs; copied
// there from the build when the prefix lacks it.
std::string serviceProgram() {
  wchar_t folder[MAX_PATH];
  GetSystemDirectoryW(folder, MAX_PATH);
  const std::string target = base::joinPath(base::utf8(folder), "standin-service.exe");
  if (!base::pathExists(target)) {
    const std::string built = base::joinPath(testsupport::binFolder(), "standin-service.exe");
    CopyFileW(base::utf16(built).c_str(), base::utf16(target).c_str(), FALSE);
  }
  return target;
}

}  // namespace

TestService::TestService(const std::string& name, const std::string& flags,
                         const std::vector<std::string>& dependsOn)
    : name_(name) {
  auto scm = manager();
  const std::string command =
      base::strf("\"%s\" %s %s", serviceProgram().c_str(), name.c_str(), flags.c_str());
  // The manager's form: each name ended by a null, and one more null after the last.
  std::wstring dependencies;
  for (const std::string& d : dependsOn) dependencies += base::utf16(d) + L'\0';
  dependencies += L'\0';
  base::UniqueScHandle service(
      CreateServiceW(scm.get(), base::utf16(name).c_str(), base::utf16(name).c_str(),
                     SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, base::utf16(command).c_str(), nullptr, nullptr,
                     dependsOn.empty() ? nullptr : dependencies.c_str(), nullptr, nullptr));
  if (!service) throw std::runtime_error("create the service " + name);
  StartServiceW(service.get(), 0, nullptr);
  if (waitForState(name, SERVICE_RUNNING) != SERVICE_RUNNING)
    throw std::runtime_error("the service " + name + " did not start");
}

TestService::~TestService() {
  auto scm = manager();
  auto service = open(scm.get(), name_);
  if (!service) return;
  SERVICE_STATUS ignored{};
  ControlService(service.get(), SERVICE_CONTROL_STOP, &ignored);
  if (waitForState(name_, SERVICE_STOPPED, 1000) != SERVICE_STOPPED) {
    const DWORD pid = statusOf(service.get()).dwProcessId;
    base::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (process) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), 5000);
    }
    waitForState(name_, SERVICE_STOPPED, 5000);
  }
  DeleteService(service.get());
}

DWORD serviceState(const std::string& name) {
  auto scm = manager();
  auto service = open(scm.get(), name);
  if (!service) return 0;
  return statusOf(service.get()).dwCurrentState;
}

DWORD waitForState(const std::string& name, DWORD state, int ms) {
  DWORD now = serviceState(name);
  for (int waited = 0; now != state && waited < ms; waited += 50) {
    Sleep(50);
    now = serviceState(name);
  }
  return now;
}

DWORD serviceProcess(const std::string& name) {
  auto scm = manager();
  auto service = open(scm.get(), name);
  if (!service) return 0;
  const SERVICE_STATUS_PROCESS status = statusOf(service.get());
  return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

bool ensureRunning(const std::string& name) {
  auto scm = manager();
  auto service = open(scm.get(), name);
  if (!service) return false;
  StartServiceW(service.get(), 0, nullptr);
  return waitForState(name, SERVICE_RUNNING) == SERVICE_RUNNING;
}

}  // namespace testsupport
