#include "app/bridge_host.h"

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <mutex>

#include "app/bridge_server.h"
#include "app/bridge_shim.h"
#include "app/bridge_request.h"
#include "app/bridge_url.h"
#include "core/datadir.h"
#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"

namespace app {

namespace {

void printLine(const std::string& line) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

using BoundFunction = std::function<void(const base::Json& args, const PageLoad& from)>;

class BridgeHost final : public WindowShell {
 public:
  BridgeHost(const WindowOptions& options, BridgeHostOptions hostOptions)
      : options_(options), hostOptions_(hostOptions) {}

  base::Error start() {
    const base::Error error =
        server_.start({[this](const std::string& load) { return page(load); },
                       [this](const std::string& name, const base::Json& args,
                              const std::string& load) { return takeCall(name, args, load); }});
    if (error) return base::Error("Tessarune couldn't open its interface: " + error.message());
    return {};
  }

  ~BridgeHost() override {
    // No server handler runs past this line, so none reaches a host being destroyed.
    server_.stop();
    window_.destroy();
  }

  void setSize(int width, int height, bool minimumHint) override {
    if (minimumHint) {
      window_.setMinimumSize(width, height);
    } else if (window_.window()) {
      window_.setSize(width, height);
    } else {
      options_.width = width;
      options_.height = height;
    }
  }

  void bind(const std::string& name, BoundFunction fn) override {
    std::lock_guard<std::mutex> guard(lock_);
    bound_[name] = std::move(fn);
  }

  void init(const std::string& script) override {
    std::lock_guard<std::mutex> guard(lock_);
    initScripts_.push_back(script);
  }

  void setHtml(const std::string& html) override {
    std::lock_guard<std::mutex> guard(lock_);
    html_ = html;
  }

  base::Error run() override {
    publish();
    const bool opened = window_.open(options_);
    window_.run();  // without a window it only lets go of what was queued
    if (!opened)
      return base::Error("Tessarune couldn't open its window: " + window_.createError().message());
    return {};
  }
  bool dispatch(std::function<void()> fn) override { return window_.dispatch(std::move(fn)); }
  void eval(const std::string& script) override { server_.send(script); }
  void evalIn(const PageLoad& load, const std::string& script) override {
    server_.sendTo(load, script);
  }
  HWND__* window() override { return window_.window(); }
  void terminate() override { window_.terminate(); }
  void destroy() override { window_.destroy(); }

 private:
  // Tells the world where the interface is, now that the page and its functions are in place.
  void publish() {
    const std::string address = server_.address();
    writeAdminOnly(base::joinPath(core::dataDir(), "bridge-url"), address + "\n");
    if (runningUnderWine()) printLine(address);
    window_.setStatus("Tessarune's interface is open in your browser at " + address);
    if (hostOptions_.openBrowser)
      ShellExecuteW(nullptr, L"open", base::utf16(address).c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL);
  }

  // The document for one load: the init scripts, then the shim, first in its head.
  std::string page(const std::string& load) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string scripts;
    for (const auto& script : initScripts_) scripts += scriptElement(script);
    std::vector<std::string> names;
    for (const auto& [name, fn] : bound_) names.push_back(name);
    scripts += scriptElement(bridgeShim(names, load));
    return withHeadScripts(html_, scripts);
  }

  // On a server thread: hands the call to the window thread, or says why it can't be taken.
  base::Error takeCall(const std::string& name, const base::Json& args, const std::string& load) {
    BoundFunction fn;
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto it = bound_.find(name);
      if (it == bound_.end()) return base::Error("there is no function " + base::quote(name));
      fn = it->second;
    }
    if (!window_.dispatch([fn, args, load] { fn(args, load); }))
      return base::Error("Tessarune is closing");
    return {};
  }

  WindowOptions options_;
  NativeWindow window_;
  BridgeHostOptions hostOptions_;
  BridgeServer server_;
  std::mutex lock_;
  std::map<std::string, BoundFunction> bound_;
  std::vector<std::string> initScripts_;
  std::string html_;
};

}  // namespace

MadeShell createBridgeHost(const WindowOptions& options, BridgeHostOptions hostOptions) {
  auto host = std::make_unique<BridgeHost>(options, hostOptions);
  if (base::Error error = host->start()) return {nullptr, error, ShellFailure::other};
  return {std::move(host), {}, ShellFailure::other};
}

}  // namespace app
