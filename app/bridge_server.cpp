#include "app/bridge_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/bridge_request.h"
#include "base/text.h"

namespace app {

namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 16 * 1024 * 1024;
constexpr size_t kMaxWaiting = 4096;  // scripts kept for a page that has not connected yet

std::string randomToken() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return {};
  std::string hex;
  for (unsigned char b : bytes) hex += base::strf("%02x", b);
  return hex;
}

bool sendAll(SOCKET s, std::string_view data) {
  while (!data.empty()) {
    const int n =
        ::send(s, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)), 0);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string response(const char* status, const char* type, std::string_view body) {
  return base::strf(
             "HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n"
             "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
             status, type, body.size()) +
         std::string(body);
}

// One event per script; every line of it carries the data prefix.
std::string eventOf(const std::string& script) {
  std::string event;
  for (const auto& line : base::split(script, '\n')) event += "data: " + line + "\n";
  return event + "\n";
}

std::optional<HttpRequest> readRequest(SOCKET s) {
  std::string data;
  size_t headEnd = std::string::npos;
  char buffer[8192];
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHead) return std::nullopt;
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<size_t>(n));
  }
  auto request = parseRequestHead(std::string_view(data).substr(0, headEnd));
  if (!request) return std::nullopt;
  size_t length = 0;
  if (std::string value = request->header("content-length"); !value.empty()) {
    try {
      length = std::stoull(value);
    } catch (...) {
      return std::nullopt;
    }
  }
  if (length > kMaxBody) return std::nullopt;
  request->body = data.substr(headEnd + 4);
  while (request->body.size() < length) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    request->body.append(buffer, static_cast<size_t>(n));
  }
  request->body.resize(length);
  return request;
}

}  // namespace

struct BridgeServer::State {
  Handlers handlers;
  std::string token;
  int port = 0;
  SOCKET listener = INVALID_SOCKET;
  std::thread acceptor;

  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  unsigned long long liveStream = 0;  // the newest event stream; older ones end
  std::deque<std::string> waiting;

  void serve(SOCKET s);
  void answerCall(SOCKET s, const HttpRequest& request);
  void streamEvents(SOCKET s);
};

void BridgeServer::State::answerCall(SOCKET s, const HttpRequest& request) {
  auto parsed = base::decode(request.body);
  const base::Json& body = parsed.value;
  if (!parsed.ok() || !body.is_object() || !body.contains("name") || !body["name"].is_string() ||
      !body.contains("args") || !body["args"].is_array()) {
    sendAll(s, response("400 Bad Request", "text/plain", "bad call"));
    return;
  }
  handlers.call(body["name"].get<std::string>(), body["args"]);
  sendAll(s, response("200 OK", "application/json", "null"));
}

void BridgeServer::State::streamEvents(SOCKET s) {
  unsigned long long mine;
  {
    std::lock_guard<std::mutex> guard(lock);
    mine = ++liveStream;
  }
  changed.notify_all();
  if (!sendAll(s,
               "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
               "Connection: keep-alive\r\n\r\n: connected\n\n"))
    return;
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    changed.wait_for(guard, std::chrono::seconds(15),
                     [&] { return stopping || liveStream != mine || !waiting.empty(); });
    if (stopping) return;
    if (liveStream != mine) {
      // A newer page took over; this one is told so and stops reconnecting.
      guard.unlock();
      sendAll(s, "event: replaced\ndata: \n\n");
      return;
    }
    std::string batch;
    while (!waiting.empty()) {
      batch += eventOf(waiting.front());
      waiting.pop_front();
    }
    if (batch.empty()) batch = ": still here\n\n";
    guard.unlock();
    const bool sent = sendAll(s, batch);
    guard.lock();
    if (!sent) return;
  }
}

void BridgeServer::State::serve(SOCKET s) {
  DWORD timeout = 15000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  try {
    auto request = readRequest(s);
    bool closing;
    {
      std::lock_guard<std::mutex> guard(lock);
      closing = stopping;  // the host behind the handlers is going away
    }
    if (closing) {
      sendAll(s, response("503 Service Unavailable", "text/plain", "closing"));
    } else if (!request) {
      sendAll(s, response("400 Bad Request", "text/plain", "bad request"));
    } else {
      switch (routeRequest(*request, token, port)) {
        case Route::page:
          sendAll(s, response("200 OK", "text/html; charset=utf-8", handlers.page()));
          break;
        case Route::call:
          answerCall(s, *request);
          break;
        case Route::events:
          streamEvents(s);
          break;
        case Route::notFound:
          sendAll(s, response("404 Not Found", "text/plain", "not found"));
          break;
        case Route::refused:
          sendAll(s, response("403 Forbidden", "text/plain", "forbidden"));
          break;
      }
    }
  } catch (...) {
    // A fault in one request never reaches the rest of the program.
  }
  shutdown(s, SD_SEND);
  closesocket(s);
}

BridgeServer::BridgeServer() : state_(std::make_shared<State>()) {}

BridgeServer::~BridgeServer() {
  stop();
}

base::Error BridgeServer::start(Handlers handlers) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return base::Error("can't start Windows networking");
  state_->handlers = std::move(handlers);
  state_->token = randomToken();
  if (state_->token.empty()) return base::Error("can't make the bridge's token");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return base::Error("can't open the bridge's socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    closesocket(listener);
    return base::Error("can't listen for the page");
  }
  state_->listener = listener;
  state_->port = ntohs(address.sin_port);
  state_->acceptor = std::thread([state = state_] {
    for (;;) {
      SOCKET s = accept(state->listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->stopping) return;
        continue;
      }
      std::thread([state, s] { state->serve(s); }).detach();
    }
  });
  return {};
}

std::string BridgeServer::address() const {
  return base::strf("http://127.0.0.1:%d/%s/", state_->port, state_->token.c_str());
}

int BridgeServer::port() const {
  return state_->port;
}

void BridgeServer::send(const std::string& script) {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->waiting.size() >= kMaxWaiting) state_->waiting.pop_front();
    state_->waiting.push_back(script);
  }
  state_->changed.notify_all();
}

void BridgeServer::stop() {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->stopping) return;
    state_->stopping = true;
  }
  state_->changed.notify_all();
  // Closing the listener ends the accept loop; it holds its own share of the state, so it is
  // left to finish by itself rather than waited for at exit.
  if (state_->listener != INVALID_SOCKET) closesocket(state_->listener);
  if (state_->acceptor.joinable()) state_->acceptor.detach();
}

}  // namespace app
