#include "app/startup.h"

#include <windows.h>

#include <algorithm>

#include "app/bridge.h"
#include "core/action_lock.h"
#include "core/program.h"
#include "core/settings.h"
#include "app/single_instance.h"
#include "app/webview_dir.h"
#include "app/window_host.h"
#include "app/winhelpers.h"
#include "boost/run.h"
#include "boost/session.h"
#include "boost/timer.h"
#include "boost/watch.h"
#include "base/text.h"
#include "system/backups.h"
#include "tweaks/restore_point.h"
#include "update/actions.h"

namespace app {

namespace {

constexpr const char* kNeedsAdmin =
    "Tessarune needs administrator rights to change system settings.\n\n"
    "Right-click Tessarune.exe and choose \"Run as administrator\".";
constexpr const char* kNeedsRuntime =
    "Tessarune needs the Microsoft Edge WebView2 Runtime, which isn't installed on this PC.\n\n"
    "Open Microsoft's download page now?";
constexpr const char* kNeedsNewerRuntime =
    "Tessarune needs a newer Microsoft Edge WebView2 Runtime than the one installed on this "
    "PC.\n\nOpen Microsoft's download page now?";
// A per-user runtime's files can be changed by any program of the user's, so the elevated
// program never loads them; installing it once more per user would change nothing.
constexpr const char* kNeedsMachineRuntime =
    "Tessarune needs the Microsoft Edge WebView2 Runtime installed for all users of this PC. "
    "It is installed only for your account, which Tessarune, running as administrator, can't "
    "use.\n\nOpen Microsoft's download page now? Install the runtime from there as "
    "administrator, so that it is installed for all users.";
constexpr const char* kRuntimeDownload =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// Clears the global host (waiting for any thread still handing it work) and closes the window
// however the entry point returns.
struct HostGuard {
  WindowShell& host;
  ~HostGuard() {
    setWindowHost(nullptr);
    host.destroy();
  }
};

void startCleanup() {
  update::startStartupCleanup({exePath, closeOldInstances, setExePathOverride});
}

}  // namespace

int showStartFailure(const base::Error& error, ShellFailure failure) {
  const char* offer = nullptr;
  switch (failure) {
    case ShellFailure::closed:
      return 0;
    case ShellFailure::runtimeMissing:
      offer = kNeedsRuntime;
      break;
    case ShellFailure::runtimeTooOld:
      offer = kNeedsNewerRuntime;
      break;
    case ShellFailure::runtimePerUser:
      offer = kNeedsMachineRuntime;
      break;
    case ShellFailure::runtimeFailed:
    case ShellFailure::other:
      messageBox(error.message(), "Tessarune", MB_ICONERROR | MB_OK);
      return 1;
  }
  if (messageBox(offer, "Tessarune", MB_ICONWARNING | MB_YESNO) == IDYES) openURL(kRuntimeDownload);
  return 1;
}

int instanceWaitMs(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--updated") != args.end() ? 15000 : 0;
}

int scalePercent() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto getDpi = user32 ? reinterpret_cast<GetDpiForSystemFn>(
                             reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem")))
                       : nullptr;
  const UINT dpi = getDpi ? getDpi() : 0;
  return dpi ? static_cast<int>(dpi * 100 / 96) : 100;
}

int runProgram(const std::vector<std::string>& args, bool elevated, std::string_view pageHtml) {
  // The calling thread is the window thread from here to the end; C++ threads are always
  // operating-system threads, so there is nothing to pin.
  if (!elevated) {
    messageBox(kNeedsAdmin, "Tessarune", MB_ICONWARNING | MB_OK);
    return 1;
  }
  const int wait = instanceWaitMs(args);
  if (auto path = exePath(); path.ok()) closeOldInstances(path.value);
  if (!claimSingleInstance(wait)) return 0;

  // Background tasks start here, in this order: the start-up clean-up of old copies, the
  // game watcher, the boost guard. The clean-up walks the user's folders, so it only becomes
  // due here and starts once the page is up (the page's first look at its report waits for
  // it); the watcher and the guard rest before their first pass.
  update::expectStartupCleanup();
  boost::setBoostEventSink([](const std::string& script) {
    postToWindow([script](WindowShell& shell) { shell.eval(script); });
  });
  boost::startBoostTasks();

  // Persisted state loads in this order: the boost session (when it exists), the tweak
  // backups, the settings. A restore point's limit that a run ending mid-way left lifted goes
  // back as soon as the backups are in.
  boost::loadSession();
  sys::loadBackups();
  // Only when no other copy is making a change: one that is may have lifted the limit for its
  // own restore point, and puts it back itself.
  if (core::ActionLock lock = core::takeActionLock(0); lock.held())
    tweaks::putBackRestorePointLimit();
  core::loadSettings();
  // Windows keeps a timer request only while its process lives, so each start asks again.
  if (core::settingsSnapshot().timerRes) boost::setTimerRes(true);

  const int percent = scalePercent();
  WindowOptions options;
  options.dataFolder = webViewDataDir();
  options.forceWebView = webViewForced(args);
  options.title = kWindowTitle;
  options.width = percent * 1120 / 100;
  options.height = percent * 760 / 100;
  MadeShell made = createWindowShell(options);
  if (!made.shell) {
    startCleanup();
    return showStartFailure(made.error, made.failure);
  }
  std::unique_ptr<WindowShell> host = std::move(made.shell);
  setWindowHost(host.get());
  HostGuard guard{*host};

  host->setSize(percent * 940 / 100, percent * 620 / 100, true);
  bindInvoke(*host);
  host->init(base::strf("window.TESSARUNE_VERSION=%s;", base::quote(core::kVersion).c_str()));
  host->setHtml(std::string(pageHtml));
  // Runs once the message loop has started, by when the page is ready.
  if (!host->dispatch(startCleanup)) startCleanup();
  if (base::Error error = host->run()) {
    startCleanup();  // the loop never ran what was queued
    return showStartFailure(error, ShellFailure::other);
  }

  // Shutdown: a boost that left processes suspended is ended here, before the window goes.
  boost::endPausedBoost();
  return 0;
}

}  // namespace app
