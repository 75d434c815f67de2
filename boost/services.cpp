#include "boost/services.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "system/procs.h"
#include "system/registry.h"
#include "tweaks/services.h"
#include "tweaks/tweak_list.h"

namespace boost {

namespace {

using Clock = std::chrono::steady_clock;

// The service's current state, or 0 when the query fails.
DWORD currentState(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof(status), &needed))
    return 0;
  return status.dwCurrentState;
}

// Polls until the service is stopped, its state cannot be read or `waitMs` have passed; the
// state seen last.
DWORD waitWhileStopping(SC_HANDLE service, int waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const DWORD state = currentState(service);
    if (state == 0 || state == SERVICE_STOPPED || Clock::now() >= deadline) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// Something the tweak would change now: a function-backed apply step or a registry change.
bool hasSomethingToApply(const tweaks::Tweak& t) {
  if (t.ApplyFn) return true;
  return t.Changes && !t.Changes().empty();
}

}  // namespace

namespace {

std::atomic<unsigned long> refusedForTests{0};

}  // namespace

void refuseServiceManagerForTests(unsigned long code) {
  refusedForTests = code;
}

base::Result<base::UniqueScHandle> openServiceManager() {
  if (const unsigned long code = refusedForTests)
    return {base::UniqueScHandle{}, base::winError(code)};
  base::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return {base::UniqueScHandle{}, base::lastError()};
  return {std::move(manager), {}};
}

std::vector<std::string> listServiceNames(SC_HANDLE manager) {
  std::vector<std::string> names;
  DWORD needed = 0;
  DWORD count = 0;
  DWORD resume = 0;
  std::vector<BYTE> buffer;
  for (;;) {
    BOOL ok =
        EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                              buffer.empty() ? nullptr : buffer.data(),
                              static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && error != ERROR_MORE_DATA) return {};
    const auto* rows = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(base::utf8(rows[i].lpServiceName));
    if (ok) return names;
    buffer.resize(std::max<size_t>(needed, buffer.size()) + 4096);
  }
}

stopAnswer stopOne(SC_HANDLE manager, const std::string& name, int waitMs,
                   const std::function<void()>& asking) {
  base::UniqueScHandle service(
      OpenServiceW(manager, base::utf16(name).c_str(), SERVICE_ALL_ACCESS));
  if (!service) return {"missing", ""};
  const DWORD state = currentState(service.get());
  if (state == 0 || state == SERVICE_STOPPED) return {"notRunning", ""};
  if (asking) asking();
  SERVICE_STATUS status{};
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status))
    return {"failed", friendlySvcErr(GetLastError())};
  if (waitWhileStopping(service.get(), waitMs) != SERVICE_STOPPED)
    return {"failed", "didn't stop in time", true};
  return {"stopped", "", true};
}

namespace {

// Adds the services of a list of texts, each ended by a null with one more null after the last
// (the manager's and the registry's form), leaving out load-order groups.
void addServiceNames(const wchar_t* at, const wchar_t* end, std::vector<std::string>& names) {
  while (at < end && *at) {
    const wchar_t* stop = std::find(at, end, L'\0');
    const std::string name = base::utf8(std::wstring(at, stop));
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return base::equalFold(n, name); });
    if (*at != SC_GROUP_IDENTIFIERW && !known) names.push_back(name);
    at = stop + 1;
  }
}

}  // namespace

std::vector<std::string> dependenciesOf(SC_HANDLE manager, const std::string& name) {
  std::vector<std::string> names;
  base::UniqueScHandle service(
      OpenServiceW(manager, base::utf16(name).c_str(), SERVICE_QUERY_CONFIG));
  DWORD needed = 0;
  if (service) QueryServiceConfigW(service.get(), nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (needed && QueryServiceConfigW(service.get(), config, needed, &needed) &&
      config->lpDependencies) {
    addServiceNames(config->lpDependencies,
                    reinterpret_cast<const wchar_t*>(buffer.data() + buffer.size()), names);
  }
  // The service's key holds the same list for the next start of Windows; a manager that
  // answers none (as Wine's does) or one changed since it read the key still has it there.
  const tweaks::SavedValue stored = tweaks::readValue(
      "HKLM", std::string(tweaks::kServicesPath) + "\\" + name, "DependOnService");
  if (stored.Existed && stored.Type == REG_MULTI_SZ && stored.Bin.size() >= sizeof(wchar_t)) {
    std::wstring text(stored.Bin.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), stored.Bin.data(), text.size() * sizeof(wchar_t));
    addServiceNames(text.data(), text.data() + text.size(), names);
  }
  return names;
}

std::vector<stopAnswer> stopTogether(SC_HANDLE manager, const std::vector<std::string>& names,
                                     int waitMs, const std::function<void(size_t)>& asking) {
  std::vector<stopAnswer> answers(names.size());
  std::mutex askingLock;
  auto runChain = [&](const std::vector<size_t>& chain) {
    size_t next = 0;
    try {
      for (; next < chain.size(); ++next) {
        const size_t i = chain[next];
        answers[i] = stopOne(manager, names[i], waitMs, [&] {
          if (!asking) return;
          std::lock_guard guard(askingLock);
          asking(i);
        });
      }
    } catch (...) {
      // Nothing escapes a thread: the services of the chain not yet answered were not asked.
      for (; next < chain.size(); ++next) answers[chain[next]] = {"failed", "unexpected error"};
    }
  };
  const auto chains =
      stopChains(names, [&](const std::string& name) { return dependenciesOf(manager, name); });
  std::vector<std::thread> tasks;
  for (const auto& chain : chains) {
    try {
      tasks.emplace_back(runChain, std::cref(chain));
    } catch (const std::system_error&) {
      runChain(chain);  // without a thread of its own the chain stops here, as it always could
    }
  }
  for (std::thread& task : tasks) task.join();
  return answers;
}

startAnswer startOne(SC_HANDLE manager, const std::string& name, int waitMs) {
  base::UniqueScHandle service(
      OpenServiceW(manager, base::utf16(name).c_str(), SERVICE_ALL_ACCESS));
  if (!service) return {};
  if (currentState(service.get()) == SERVICE_STOP_PENDING) waitWhileStopping(service.get(), waitMs);
  if (StartServiceW(service.get(), 0, nullptr)) return {true, {}, 0};
  const DWORD code = GetLastError();
  return {true, base::winError(code), code};
}

bool startAnswer::started() const {
  return !error || code == ERROR_SERVICE_ALREADY_RUNNING ||
         error.message().find("already running") != std::string::npos;
}

std::string friendlySvcErr(unsigned long code) {
  switch (code) {
    case ERROR_DEPENDENT_SERVICES_RUNNING:
      return "another running service needs it";
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL:
      return "busy starting or stopping, try again";
    case ERROR_ACCESS_DENIED:
      return "Windows protects this service";
    case ERROR_INVALID_SERVICE_CONTROL:
      return "this service can't be stopped while running";
    default:
      return base::winErrorText(code);
  }
}

std::vector<boostService> allBoostServices() {
  std::vector<serviceTweakInfo> infos;
  for (const tweaks::Tweak& t : tweaks::tweakList())
    if (t.Cat == 4) infos.push_back({t.ID, t.Name, t.Desc, t.Note, tweaks::serviceNamesOf(t)});
  return withDerivedEntries(infos);
}

namespace {

// Whether the service runs, or is on its way up or down; a service that cannot be opened or
// queried does not run.
bool serviceRuns(SC_HANDLE manager, const std::string& name) {
  base::UniqueScHandle service(
      OpenServiceW(manager, base::utf16(name).c_str(), SERVICE_QUERY_STATUS));
  if (!service) return false;
  const DWORD state = currentState(service.get());
  return state != 0 && state != SERVICE_STOPPED;
}

bool entryRuns(SC_HANDLE manager, const boostService& entry,
               const std::vector<std::string>& listed) {
  for (const std::string& name : entry.Names)
    for (const std::string& one : expandTemplate(name, listed))
      if (serviceRuns(manager, one)) return true;
  return false;
}

}  // namespace

std::vector<unneededService> listUnneededServices() {
  // Without the service manager every entry is listed as not running.
  auto manager = openServiceManager();
  const std::vector<std::string> listed =
      manager.ok() ? listServiceNames(manager.value.get()) : std::vector<std::string>{};
  std::vector<unneededService> found;
  for (boostService& s : allBoostServices())
    for (const std::string& n : s.Names)
      if (sys::keyExists("HKLM", std::string(tweaks::kServicesPath) + "\\" + n)) {
        const bool running = manager.ok() && entryRuns(manager.value.get(), s, listed);
        found.push_back({std::move(s), running});
        break;
      }
  return found;
}

namespace {

// Keeps the entry's services off after a restart by applying its service tweak.
void keepEntryOff(const boostService& entry, serviceResult& row, servicesReport& report) {
  const tweaks::Tweak* t = entry.tweak.empty() ? nullptr : tweaks::findTweak(entry.tweak);
  if (!t || !hasSomethingToApply(*t)) return;
  if (t->IsOn()) {
    row.keptOff = true;
    return;
  }
  if (base::Error e = t->Apply()) {
    if (row.error.empty()) row.error = "couldn't keep it off after restart: " + e.message();
    return;
  }
  row.keptOff = true;
  report.keptOff += 1;
}

}  // namespace

base::Result<servicesReport> stopUnneededServices(const std::vector<std::string>& ids,
                                                  bool keepOff) {
  servicesReport report;
  auto manager = openServiceManager();
  if (!manager.ok()) return {report, manager.error};
  const std::vector<std::string> listed = listServiceNames(manager.value.get());
  const uint64_t availableBefore = sys::memNumbers().second;
  report.processesBefore = sys::processCount();
  // Every chosen entry's services stop together; their answers are then taken entry by entry.
  const std::vector<boostService> table = allBoostServices();
  auto chosen = [&](const boostService& entry) {
    return std::find(ids.begin(), ids.end(), entry.id) != ids.end();
  };
  const stopPlan plan = planStops(table, chosen, listed);
  const std::vector<stopAnswer> answers = stopTogether(manager.value.get(), plan.names);
  size_t next = 0;
  for (const boostService& entry : table) {
    if (!chosen(entry)) continue;
    stopAnswer merged{"missing", ""};
    for (; next < answers.size() && plan.owners[next] == &entry; ++next)
      mergeAnswer(merged, answers[next]);
    if (merged.status == "stopped") report.stopped += 1;
    serviceResult row{entry.label, merged.status, merged.error, false};
    if (keepOff && merged.status != "missing") keepEntryOff(entry, row, report);
    report.results.push_back(std::move(row));
  }
  report.killed = closeEverythingElse();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  report.processesAfter = sys::processCount();
  const uint64_t availableAfter = sys::memNumbers().second;
  report.ramFreed =
      availableAfter > availableBefore ? static_cast<int64_t>(availableAfter - availableBefore) : 0;
  return {std::move(report), {}};
}

}  // namespace boost
