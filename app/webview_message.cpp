#include "app/webview_message.h"

namespace app {

namespace {

constexpr size_t kMaxLoadLength = 64;

constexpr const char* kShim = R"js((() => {
  const host = window.chrome && window.chrome.webview;
  if (!host) return;
  let load = window.__pageLoad;
  if (!load) {
    load = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join('');
    Object.defineProperty(window, '__pageLoad', { value: load });
    host.postMessage(JSON.stringify({ load }));
  }
  for (const name of NAMES) {
    window[name] = (...args) => {
      host.postMessage(JSON.stringify({ load, name, args }));
      return Promise.resolve();
    };
  }
})();)js";

}  // namespace

std::optional<PageMessage> parsePageMessage(const std::string& text) {
  base::Json message;
  try {
    message = base::Json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!message.is_object()) return std::nullopt;
  const auto load = message.find("load");
  if (load == message.end() || !load->is_string()) return std::nullopt;
  PageMessage out;
  out.load = load->get<std::string>();
  if (out.load.empty() || out.load.size() > kMaxLoadLength) return std::nullopt;
  const auto name = message.find("name");
  const auto args = message.find("args");
  if (name == message.end() && args == message.end()) return out;
  if (name == message.end() || !name->is_string() || args == message.end() || !args->is_array())
    return std::nullopt;
  out.call = true;
  out.name = name->get<std::string>();
  out.args = *args;
  return out;
}

bool ownDocumentAddress(const std::string& address) {
  return address == "about:blank" || address.starts_with("data:text/html;") ||
         address.starts_with("data:text/html,");
}

std::string webViewShim(const std::vector<std::string>& names) {
  std::string shim = kShim;
  shim.replace(shim.find("NAMES"), 5, base::encode(base::Json(names)));
  return shim;
}

}  // namespace app
