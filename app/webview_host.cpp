#include "app/webview_host.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/webview_message.h"
#include "app/webview_runtime.h"
#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "sdk/webview2/webview2.h"

namespace app {

namespace {

using BoundFunction = std::function<void(const base::Json& args, const PageLoad& from)>;

// A COM object for one of the runtime's callback interfaces, answering with fn. Nothing fn
// throws crosses into the runtime.
template <class Interface, class... Args>
class Callback final : public Interface {
 public:
  Callback(const GUID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return fn_(args...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  GUID iid_;
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> refs_{1};
};

// Makes a callback object and hands it to use, which passes it to the runtime; the runtime
// takes its own reference on what it keeps, so ours goes when use returns.
template <class Interface, class... Args>
HRESULT withCallback(const GUID& iid, std::type_identity_t<std::function<HRESULT(Args...)>> fn,
                     const std::type_identity_t<std::function<HRESULT(Interface*)>>& use) {
  auto* callback = new Callback<Interface, Args...>(iid, std::move(fn));
  const HRESULT result = use(callback);
  callback->Release();
  return result;
}

template <class Interface>
void release(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Creation attempts in all, as the public loaders make them: the runtime can fail once while
// it is being updated or its browser process is still ending.
constexpr int kAttempts = 3;

// The making of the control, shared by the runtime's completion callbacks, which may arrive
// after the host has stopped waiting (while a failure's message box pumps messages, say).
struct Making {
  CreateEnvironmentEntry entry = nullptr;
  HWND window = nullptr;
  std::wstring dataFolder;
  int attempts = 0;
  bool done = false;  // the host has what it waited for, or stopped waiting
  HRESULT outcome = S_OK;
  ICoreWebView2Controller* controller = nullptr;  // with a reference of ours, once made
};

// One creation attempt; over once it failed, after which its answers come too late.
struct Attempt {
  bool over = false;
};

void attempt(const std::shared_ptr<Making>& making);

void failed(const std::shared_ptr<Making>& making, Attempt& current, HRESULT result) {
  current.over = true;
  if (making->done) return;
  // The runtime says another environment with other options uses the folder: trying again
  // cannot help.
  if (result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && making->attempts < kAttempts) {
    attempt(making);
    return;
  }
  making->outcome = result;
  making->done = true;
}

HRESULT controllerMade(const std::shared_ptr<Making>& making,
                       const std::shared_ptr<Attempt>& current, HRESULT result,
                       ICoreWebView2Controller* made) {
  if (current->over || making->done) {
    // Too late: nobody takes this controller, so it is closed at once.
    if (SUCCEEDED(result) && made) made->Close();
    return S_OK;
  }
  if (FAILED(result) || !made) {
    failed(making, *current, FAILED(result) ? result : E_FAIL);
    return S_OK;
  }
  made->AddRef();
  making->controller = made;
  making->done = true;
  return S_OK;
}

HRESULT environmentMade(const std::shared_ptr<Making>& making,
                        const std::shared_ptr<Attempt>& current, HRESULT result,
                        ICoreWebView2Environment* environment) {
  if (current->over || making->done) return S_OK;
  if (FAILED(result) || !environment) {
    failed(making, *current, FAILED(result) ? result : E_FAIL);
    return S_OK;
  }
  const HRESULT asked = withCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>(
      webview2::kIidControllerCompletedHandler,
      [making, current](HRESULT r, ICoreWebView2Controller* made) {
        return controllerMade(making, current, r, made);
      },
      [&](auto* handler) {
        return environment->CreateCoreWebView2Controller(making->window, handler);
      });
  if (FAILED(asked)) failed(making, *current, asked);
  return S_OK;
}

void attempt(const std::shared_ptr<Making>& making) {
  ++making->attempts;
  auto current = std::make_shared<Attempt>();
  const HRESULT started = withCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                       HRESULT, ICoreWebView2Environment*>(
      webview2::kIidEnvironmentCompletedHandler,
      [making, current](HRESULT r, ICoreWebView2Environment* environment) {
        return environmentMade(making, current, r, environment);
      },
      [&](auto* handler) {
        return making->entry(true, kInstalledRuntime, making->dataFolder.c_str(), nullptr, handler);
      });
  if (FAILED(started)) failed(making, *current, started);
}

std::string hresultText(HRESULT result) {
  return base::winErrorText(static_cast<unsigned long>(result)) +
         base::strf(" (0x%08lX)", static_cast<unsigned long>(result));
}

constexpr const wchar_t* kHostProperty = L"TessaruneWebViewHost";

class WebViewHost final : public WindowShell {
 public:
  explicit WebViewHost(const WindowOptions& options)
      : window_(options),
        dataFolder_(options.dataFolder),
        link_(std::make_shared<WebViewHost*>(this)) {}

  ~WebViewHost() override { destroy(); }

  // Loads the runtime and embeds the control; the window's messages are pumped meanwhile, so
  // the runtime's completion callbacks arrive on this thread.
  MadeShell start(std::unique_ptr<WebViewHost> self) {
    HWND hwnd = window_.window();
    if (!hwnd)
      return {nullptr,
              base::Error("Tessarune couldn't open its window: " + window_.createError().message()),
              ShellFailure::other};
    const RuntimeLookup runtime = findRuntime(HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER);
    switch (runtime.state) {
      case RuntimeState::missing:
        return fail(ShellFailure::runtimeMissing, "no WebView2 runtime is installed");
      case RuntimeState::tooOld:
        return fail(ShellFailure::runtimeTooOld, "the WebView2 runtime is too old");
      case RuntimeState::perUserOnly:
        return fail(ShellFailure::runtimePerUser, "the WebView2 runtime is installed per user");
      case RuntimeState::found:
        break;
    }
    if (!trustedRuntimeFolder(runtime.folder))
      return fail(ShellFailure::runtimeMissing, "the WebView2 runtime is outside Program Files");
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comReady_ = SUCCEEDED(com);
    // Never unloaded: the runtime answers through this thread's messages for as long as the
    // process lives, after a failure too.
    HMODULE library = LoadLibraryExW(
        base::utf16(base::joinPath(runtime.folder, webview2::kRuntimeLibrary)).c_str(), nullptr,
        LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) return didNotStart(HRESULT_FROM_WIN32(GetLastError()));
    auto making = std::make_shared<Making>();
    making->entry = reinterpret_cast<CreateEnvironmentEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, kCreateEnvironmentEntry)));
    if (!making->entry) return didNotStart(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    making->window = hwnd;
    making->dataFolder = base::utf16(dataFolder_);

    attempt(making);
    MSG msg;
    while (!making->done) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        // The user closed the window before the control was there.
        making->done = true;
        return fail(ShellFailure::closed, "the window was closed while it was starting");
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    controller_ = std::exchange(making->controller, nullptr);
    if (FAILED(making->outcome) || !controller_) return didNotStart(making->outcome);
    const HRESULT got = controller_->get_CoreWebView2(&webView_);
    if (FAILED(got) || !webView_) return didNotStart(FAILED(got) ? got : E_FAIL);

    configure();
    SetPropW(hwnd, kHostProperty, this);
    oldProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebViewHost::proc)));
    fitToWindow();
    return {std::move(self), {}, ShellFailure::other};
  }

  void setSize(int width, int height, bool minimumHint) override {
    if (minimumHint)
      window_.setMinimumSize(width, height);
    else
      window_.setSize(width, height);
  }

  void bind(const std::string& name, BoundFunction fn) override {
    bound_[name] = std::move(fn);
    addScript(webViewShim({name}));
  }

  void init(const std::string& script) override { addScript(script); }

  void setHtml(const std::string& html) override {
    if (!webView_) return;
    expectingOwnDocument_ = true;
    webView_->NavigateToString(base::utf16(html).c_str());
  }

  base::Error run() override {
    window_.run();
    return {};
  }
  bool dispatch(std::function<void()> fn) override { return window_.dispatch(std::move(fn)); }
  void eval(const std::string& script) override {
    if (webView_) webView_->ExecuteScript(base::utf16(script).c_str(), nullptr);
  }
  void evalIn(const PageLoad& load, const std::string& script) override {
    if (load == currentLoad_) eval(script);
  }
  HWND__* window() override { return window_.window(); }
  void terminate() override { window_.terminate(); }

  void destroy() override {
    *link_ = nullptr;
    if (HWND hwnd = window_.window()) {
      if (oldProc_) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
      RemovePropW(hwnd, kHostProperty);
    }
    oldProc_ = nullptr;
    if (controller_) controller_->Close();
    release(webView_);
    release(controller_);
    window_.destroy();
    if (comReady_) CoUninitialize();
    comReady_ = false;
  }

 private:
  MadeShell fail(ShellFailure failure, const std::string& why) {
    destroy();
    return {nullptr, base::Error(why), failure};
  }

  MadeShell didNotStart(HRESULT result) {
    return fail(ShellFailure::runtimeFailed,
                "The Microsoft Edge WebView2 Runtime is installed on this PC, but it didn't "
                "start: " +
                    hresultText(result) +
                    ".\n\nRestart the PC and start Tessarune again. If this keeps happening, "
                    "repair the runtime in Settings > Apps > Installed apps.");
  }

  // Debugging off: no developer tools, no default context menus, no status bar; page calls
  // arrive only as web messages, from the program's own document only, and the web view shows
  // nothing but that document.
  void configure() {
    ICoreWebView2Settings* settings = nullptr;
    if (SUCCEEDED(webView_->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsWebMessageEnabled(TRUE);
      settings->Release();
    }
    std::shared_ptr<WebViewHost*> link = link_;
    EventRegistrationToken token{};
    withCallback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationStartingEventArgs*>(
        webview2::kIidNavigationStartingEventHandler,
        [link](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          if (!args) return S_OK;
          wchar_t* uri = nullptr;
          const bool read = SUCCEEDED(args->get_Uri(&uri)) && uri;
          const std::string address = read ? base::utf8(uri) : std::string();
          CoTaskMemFree(uri);
          WebViewHost* host = *link;
          if (!host || !host->allowNavigation(address)) args->put_Cancel(TRUE);
          return S_OK;
        },
        [&](auto* handler) { return webView_->add_NavigationStarting(handler, &token); });
    withCallback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebMessageReceivedEventArgs*>(
        webview2::kIidWebMessageReceivedEventHandler,
        [link](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          WebViewHost* host = *link;
          if (!host || !args) return S_OK;
          wchar_t* source = nullptr;
          const bool fromOwn = SUCCEEDED(args->get_Source(&source)) && source &&
                               ownDocumentAddress(base::utf8(source));
          CoTaskMemFree(source);
          if (!fromOwn) return S_OK;
          wchar_t* text = nullptr;
          if (SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text)
            host->takeMessage(base::utf8(text));
          CoTaskMemFree(text);
          return S_OK;
        },
        [&](auto* handler) { return webView_->add_WebMessageReceived(handler, &token); });
    controller_->put_IsVisible(TRUE);
    controller_->MoveFocus(kMoveFocusProgrammatic);
  }

  // Only the navigation that shows the document the program handed over, once per handing
  // over: the page cannot go anywhere else, nor load its own document again.
  bool allowNavigation(const std::string& address) {
    if (!expectingOwnDocument_ || !ownDocumentAddress(address)) return false;
    expectingOwnDocument_ = false;
    return true;
  }

  void addScript(const std::string& script) {
    if (webView_)
      webView_->AddScriptToExecuteOnDocumentCreated(base::utf16(script).c_str(), nullptr);
  }

  // On the window thread: a load announcing itself becomes the page's current load; a call runs
  // its bound function. Anything else is dropped, as a page can send any text.
  void takeMessage(const std::string& text) {
    const auto message = parsePageMessage(text);
    if (!message) return;
    if (!message->call) {
      currentLoad_ = message->load;
      return;
    }
    auto it = bound_.find(message->name);
    if (it == bound_.end() || message->load != currentLoad_) return;
    BoundFunction fn = it->second;
    fn(message->args, message->load);
  }

  void fitToWindow() {
    RECT bounds{};
    if (controller_ && GetClientRect(window_.window(), &bounds)) controller_->put_Bounds(bounds);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = static_cast<WebViewHost*>(GetPropW(hwnd, kHostProperty));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    try {
      switch (message) {
        case WM_SIZE:
          self->fitToWindow();
          break;
        case WM_MOVE:
        case WM_MOVING:
          if (self->controller_) self->controller_->NotifyParentWindowPositionChanged();
          break;
        case WM_SETFOCUS:
          if (self->controller_) self->controller_->MoveFocus(kMoveFocusProgrammatic);
          break;
        default:
          break;
      }
    } catch (...) {
      // Nothing crosses the window procedure; the window's own handling still runs.
    }
    return CallWindowProcW(self->oldProc_, hwnd, message, wparam, lparam);
  }

  NativeWindow window_;
  std::string dataFolder_;
  // The host as the runtime's event handlers reach it: null once the host is gone, so that an
  // event the runtime still delivers finds nothing.
  std::shared_ptr<WebViewHost*> link_;
  bool comReady_ = false;
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* webView_ = nullptr;
  WNDPROC oldProc_ = nullptr;
  std::map<std::string, BoundFunction> bound_;
  PageLoad currentLoad_;
  bool expectingOwnDocument_ = false;
};

}  // namespace

MadeShell createWebViewHost(const WindowOptions& options) {
  auto host = std::make_unique<WebViewHost>(options);
  WebViewHost& ref = *host;
  return ref.start(std::move(host));
}

}  // namespace app
