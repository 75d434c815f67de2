#include "standins/webview2/objects.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "standins/webview2/control.h"

namespace standin {

namespace {

int live = 0;
int held = 0;
std::map<const void*, std::string> poisoned;
std::map<std::string, int> made;

// A name for the next object of a kind: "controller#2".
std::string nameFor(const std::string& kind) {
  return kind + "#" + std::to_string(++made[kind]);
}

template <int N>
HRESULT STDMETHODCALLTYPE poisonSlot(void* self) {
  const auto found = poisoned.find(self);
  usedAfterRelease((found == poisoned.end() ? std::string("an object") : found->second) +
                   " (method " + std::to_string(N) + ")");
}

template <int... N>
constexpr std::array<const void*, sizeof...(N)> poisonTable(std::integer_sequence<int, N...>) {
  return {reinterpret_cast<const void*>(&poisonSlot<N>)...};
}

const auto kPoison = poisonTable(std::make_integer_sequence<int, 64>{});

// An object of the runtime's, reference-counted as COM objects are.
template <class Interface>
class Object : public Interface {
 public:
  Object(const GUID& iid, const std::string& kind) : iid_(iid), name_(nameFor(kind)) { ++live; }
  virtual ~Object() = default;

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
    if (left == 0) {
      --live;
      note("released " + name_);
      lastRelease();
      // Never freed: the table every call goes through now stops the process.
      Interface* self = this;
      poisoned[self] = name_;
      *reinterpret_cast<const void* const**>(self) = kPoison.data();
    }
    return left;
  }
  const std::string& name() const { return name_; }

 protected:
  virtual void lastRelease() {}

 private:
  GUID iid_;
  std::string name_;
  ULONG refs_ = 1;
};

constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

#define UNUSED_SLOT(method)                              \
  webview2::Unused STDMETHODCALLTYPE method() override { \
    return E_NOTIMPL;                                    \
  }

wchar_t* taskMemCopy(const std::string& text) {
  const std::wstring w = wide(text);
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
  if (out) wcscpy(out, w.c_str());
  return out;
}

std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The completion handlers of AddScriptToExecuteOnDocumentCreated and ExecuteScript, which the
// program's declarations leave as IUnknown: both answer a result and a text.
struct TextCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, const wchar_t* text) = 0;
};

void answerLater(IUnknown* done, const std::string& what, const wchar_t* text) {
  if (!done) return;
  Held<IUnknown> handler(done, what);
  later([handler, text] { static_cast<TextCompletedHandler*>(handler.get())->Invoke(S_OK, text); });
}

class Settings final : public Object<ICoreWebView2Settings> {
 public:
  Settings() : Object(webview2::kIidSettings, "settings") {}
  UNUSED_SLOT(get_IsScriptEnabled)
  UNUSED_SLOT(put_IsScriptEnabled)
  UNUSED_SLOT(get_IsWebMessageEnabled)
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override {
    return set("IsWebMessageEnabled", on);
  }
  UNUSED_SLOT(get_AreDefaultScriptDialogsEnabled)
  UNUSED_SLOT(put_AreDefaultScriptDialogsEnabled)
  UNUSED_SLOT(get_IsStatusBarEnabled)
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override {
    return set("IsStatusBarEnabled", on);
  }
  UNUSED_SLOT(get_AreDevToolsEnabled)
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override {
    return set("AreDevToolsEnabled", on);
  }
  UNUSED_SLOT(get_AreDefaultContextMenusEnabled)
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override {
    return set("AreDefaultContextMenusEnabled", on);
  }
  UNUSED_SLOT(get_AreHostObjectsAllowed)
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) override {
    return set("AreHostObjectsAllowed", on);
  }

 private:
  static HRESULT set(const char* name, BOOL on) {
    note(std::string("setting ") + name + "=" + (on ? "1" : "0"));
    return S_OK;
  }
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string text)
      : Object(webview2::kIidWebMessageReceivedEventArgs, "message-args"),
        source_(std::move(source)),
        text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(wchar_t** source) override {
    if (!source) return E_POINTER;
    *source = taskMemCopy(source_);
    return *source ? S_OK : E_OUTOFMEMORY;
  }
  UNUSED_SLOT(get_WebMessageAsJson)
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(wchar_t** text) override {
    if (!text) return E_POINTER;
    *text = taskMemCopy(text_);
    return *text ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::string source_, text_;
};

class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::string uri)
      : Object(webview2::kIidNavigationStartingEventArgs, "navigation-args"),
        uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(wchar_t** uri) override {
    if (!uri) return E_POINTER;
    *uri = taskMemCopy(uri_);
    return *uri ? S_OK : E_OUTOFMEMORY;
  }
  UNUSED_SLOT(get_IsUserInitiated)
  UNUSED_SLOT(get_IsRedirected)
  UNUSED_SLOT(get_RequestHeaders)
  UNUSED_SLOT(get_Cancel)
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled_ = cancel != FALSE;
    return S_OK;
  }
  bool cancelled() const { return cancelled_; }

 private:
  std::string uri_;
  bool cancelled_ = false;
};

// The journal's short form of an address: a data address without its data.
std::string shortUri(const std::string& uri) {
  if (!uri.starts_with("data:")) return uri;
  const size_t comma = uri.find(',');
  return uri.substr(0, comma == std::string::npos ? 16 : comma + 1) + "...";
}

class WebView final : public Object<ICoreWebView2> {
 public:
  WebView() : Object(webview2::kIidWebView, "webview") {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    if (!settings) return E_POINTER;
    if (closed_) return kClosed;
    if (!settings_) settings_ = new Settings();
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }
  UNUSED_SLOT(get_Source)
  UNUSED_SLOT(Navigate)
  HRESULT STDMETHODCALLTYPE NavigateToString(const wchar_t* html) override {
    if (!html) return E_INVALIDARG;
    if (closed_) return kClosed;
    const std::string document = narrow(html);
    note("navigate-to-string " + std::to_string(document.size()) + " bytes");
    noteFile(".html", document);
    const std::string uri = "data:text/html;charset=utf-8;base64," + base64(document);
    soon([uri](WebView& self) {
      if (self.navigate(uri)) self.documentCreated("about:blank");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* token) override {
    if (!h || !token) return E_POINTER;
    if (closed_) return kClosed;
    navigationHandlers_.emplace_back(h, "the navigation-starting handler");
    token->value = ++tokens_;
    note("add-navigation-starting");
    return S_OK;
  }
  UNUSED_SLOT(remove_NavigationStarting)
  UNUSED_SLOT(add_ContentLoading)
  UNUSED_SLOT(remove_ContentLoading)
  UNUSED_SLOT(add_SourceChanged)
  UNUSED_SLOT(remove_SourceChanged)
  UNUSED_SLOT(add_HistoryChanged)
  UNUSED_SLOT(remove_HistoryChanged)
  UNUSED_SLOT(add_NavigationCompleted)
  UNUSED_SLOT(remove_NavigationCompleted)
  UNUSED_SLOT(add_FrameNavigationStarting)
  UNUSED_SLOT(remove_FrameNavigationStarting)
  UNUSED_SLOT(add_FrameNavigationCompleted)
  UNUSED_SLOT(remove_FrameNavigationCompleted)
  UNUSED_SLOT(add_ScriptDialogOpening)
  UNUSED_SLOT(remove_ScriptDialogOpening)
  UNUSED_SLOT(add_PermissionRequested)
  UNUSED_SLOT(remove_PermissionRequested)
  UNUSED_SLOT(add_ProcessFailed)
  UNUSED_SLOT(remove_ProcessFailed)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(const wchar_t* script,
                                                                IUnknown* done) override {
    if (!script) return E_INVALIDARG;
    if (closed_) return kClosed;
    note("add-script " + oneLine(narrow(script)));
    answerLater(done, "the add-script handler", L"1");
    return S_OK;
  }
  UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated)
  HRESULT STDMETHODCALLTYPE ExecuteScript(const wchar_t* script, IUnknown* done) override {
    if (!script) return E_INVALIDARG;
    if (closed_) return kClosed;
    note("execute-script " + oneLine(narrow(script)));
    answerLater(done, "the execute-script handler", L"null");
    return S_OK;
  }
  UNUSED_SLOT(CapturePreview)
  UNUSED_SLOT(Reload)
  UNUSED_SLOT(PostWebMessageAsJson)
  UNUSED_SLOT(PostWebMessageAsString)
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* token) override {
    if (!h || !token) return E_POINTER;
    if (closed_) return kClosed;
    messageHandlers_.emplace_back(h, "the web-message handler");
    token->value = ++tokens_;
    note("add-web-message-received");
    return S_OK;
  }

  // The controller closed: the page goes and every handler is let go.
  void close() {
    if (closed_) return;
    closed_ = true;
    messageHandlers_.clear();
    navigationHandlers_.clear();
  }

 protected:
  void lastRelease() override {
    close();
    if (settings_) settings_->Release();
    settings_ = nullptr;
  }

 private:
  // Runs fn at the next turn of the message loop, with the web view kept alive meanwhile.
  void soon(std::function<void(WebView&)> fn) {
    AddRef();
    later([this, fn] {
      if (!closed_) fn(*this);
      Release();
    });
  }

  bool navigate(const std::string& uri) {
    auto* args = new NavigationArgs(uri);
    const auto handlers = navigationHandlers_;
    for (const auto& handler : handlers)
      if (!closed_) handler.get()->Invoke(this, args);
    const bool cancelled = args->cancelled();
    args->Release();
    note("navigation " + shortUri(uri) + (cancelled ? " cancelled" : " allowed"));
    return !cancelled && !closed_;
  }

  void documentCreated(const std::string& source) {
    document_ = source;
    note("document " + source);
    for (const std::string& step : control().page) soon([step](WebView& self) { self.run(step); });
  }

  void run(const std::string& step) {
    if (step.starts_with("message ")) {
      const size_t space = step.find(' ', 8);
      if (space == std::string::npos) return;
      std::string source = step.substr(8, space - 8);
      if (source == "self") source = document_;
      post(source, step.substr(space + 1));
    } else if (step.starts_with("navigate ")) {
      const std::string uri = step.substr(9);
      if (navigate(uri)) documentCreated(uri);
    }
  }

  void post(const std::string& source, const std::string& text) {
    auto* args = new MessageArgs(source, text);
    const auto handlers = messageHandlers_;
    for (const auto& handler : handlers)
      if (!closed_) handler.get()->Invoke(this, args);
    args->Release();
    note("message " + source + " " + text + " delivered");
  }

  Settings* settings_ = nullptr;
  std::vector<Held<ICoreWebView2WebMessageReceivedEventHandler>> messageHandlers_;
  std::vector<Held<ICoreWebView2NavigationStartingEventHandler>> navigationHandlers_;
  std::int64_t tokens_ = 0;
  bool closed_ = false;
  std::string document_;
};

class Controller final : public Object<ICoreWebView2Controller> {
 public:
  Controller(ICoreWebView2Environment* environment, HWND parent)
      : Object(webview2::kIidController, "controller"),
        environment_(environment),
        webView_(new WebView()),
        parent_(parent) {
    environment_->AddRef();
  }

  UNUSED_SLOT(get_IsVisible)
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    if (closed_) return kClosed;
    note(std::string("visible ") + (visible ? "1" : "0"));
    return S_OK;
  }
  UNUSED_SLOT(get_Bounds)
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    if (closed_) return kClosed;
    note("bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right) + " " + std::to_string(r.bottom));
    return S_OK;
  }
  UNUSED_SLOT(get_ZoomFactor)
  UNUSED_SLOT(put_ZoomFactor)
  UNUSED_SLOT(add_ZoomFactorChanged)
  UNUSED_SLOT(remove_ZoomFactorChanged)
  UNUSED_SLOT(SetBoundsAndZoomFactor)
  HRESULT STDMETHODCALLTYPE MoveFocus(int) override { return closed_ ? kClosed : S_OK; }
  UNUSED_SLOT(add_MoveFocusRequested)
  UNUSED_SLOT(remove_MoveFocusRequested)
  UNUSED_SLOT(add_GotFocus)
  UNUSED_SLOT(remove_GotFocus)
  UNUSED_SLOT(add_LostFocus)
  UNUSED_SLOT(remove_LostFocus)
  UNUSED_SLOT(add_AcceleratorKeyPressed)
  UNUSED_SLOT(remove_AcceleratorKeyPressed)
  UNUSED_SLOT(get_ParentWindow)
  UNUSED_SLOT(put_ParentWindow)
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return closed_ ? kClosed : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    if (closed_) return S_OK;
    closed_ = true;
    note("closed " + name());
    webView_->close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override {
    if (!webView) return E_POINTER;
    if (closed_) return kClosed;
    webView_->AddRef();
    *webView = webView_;
    return S_OK;
  }

 protected:
  void lastRelease() override {
    // The runtime closes a controller whose last reference goes.
    if (!closed_) note(name() + " released without Close");
    Close();
    webView_->Release();
    environment_->Release();
  }

 private:
  ICoreWebView2Environment* environment_;
  WebView* webView_;
  HWND parent_;
  bool closed_ = false;
};

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  explicit Environment(std::string folder)
      : Object(webview2::kIidEnvironment, "environment"), folder_(std::move(folder)) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    note("create-controller");
    if (!handler) return E_POINTER;
    Held<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> answer(
        handler, "the controller-completed handler");
    const bool late = control().controller == "late";
    AddRef();  // the answer keeps the environment
    later(
        [this, answer, parent, late] {
          if (!IsWindow(parent)) {
            note("controller-answered " + hex(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)));
            answer.get()->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
          } else {
            auto* controller = new Controller(this, parent);
            note("controller-answered " + controller->name() + (late ? " late" : ""));
            answer.get()->Invoke(S_OK, controller);
            controller->Release();
          }
          Release();
        },
        control().delayMs);
    if (late) {
      note("create-controller returned " + hex(E_FAIL));
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  std::string folder_;
};

}  // namespace

ICoreWebView2Environment* makeEnvironment(const std::string& userDataFolder) {
  return new Environment(userDataFolder);
}

int liveObjects() {
  return live;
}

int heldObjects() {
  return held;
}

void countHeld(int change) {
  held += change;
}

}  // namespace standin
