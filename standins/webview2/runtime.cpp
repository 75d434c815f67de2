// Stands for the WebView2 runtime's EmbeddedBrowserWebView.dll, for testing the program's
// WebView2 host under Wine: the export the loaders call to make an environment, answered
// through the program's message loop as the runtime does. It renders nothing; the page's part
// (announcing its load, calling, navigating) is played from the test's script (control.h).
// What it was asked goes to the test's journal, one line each:
//   loaded / unloaded live=<objects of its own still referenced> held=<program objects held>
//   create-environment kind=<runtime kind> join=<0|1> folder=<user-data folder>
//   environment-answered <environment#n | failure code>
//   create-controller, controller-answered <controller#n | failure code>, closed <controller#n>
//   setting <name>=<0|1>, visible <0|1>, bounds <l t r b>
//   add-script <script>, execute-script <script>, navigate-to-string <n> bytes
//   navigation <address> allowed|cancelled, document <address>
//   message <source> <text> delivered, released <object#n>, use-after-release <what>
#include <windows.h>

#include "standins/webview2/control.h"
#include "standins/webview2/objects.h"

namespace {

int environments = 0;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool joinRunning, int runtimeKind, const wchar_t* userDataFolder, IUnknown* /*options*/,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace standin;
  readControl();
  const std::string folder = narrow(userDataFolder);
  note("create-environment kind=" + std::to_string(runtimeKind) +
       " join=" + (joinRunning ? "1" : "0") + " folder=" + folder);
  if (!handler) return E_POINTER;
  const Control& told = control();
  if (told.environment == "refuse") {
    note("create-environment returned " + hex(E_FAIL));
    return E_FAIL;
  }
  const bool fail =
      told.environment == "fail" || (told.environment == "fail-once" && environments == 0);
  ++environments;
  Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> answer(
      handler, "the environment-completed handler");
  later(
      [answer, fail, folder] {
        if (fail) {
          note("environment-answered " + hex(E_FAIL));
          answer.get()->Invoke(E_FAIL, nullptr);
          return;
        }
        ICoreWebView2Environment* environment = makeEnvironment(folder);
        note("environment-answered environment");
        answer.get()->Invoke(S_OK, environment);
        environment->Release();
      },
      told.delayMs);
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    standin::readControl();
    standin::note("loaded");
  } else if (reason == DLL_PROCESS_DETACH) {
    standin::note("unloaded live=" + std::to_string(standin::liveObjects()) +
                  " held=" + std::to_string(standin::heldObjects()));
  }
  return TRUE;
}
