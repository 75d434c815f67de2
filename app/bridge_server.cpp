#include "app/bridge_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "app/bridge_events.h"
#include "app/bridge_request.h"
#include "app/bridge_socket.h"
#include "base/task.h"
#include "base/text.h"
#include "base/winerror.h"

namespace app {

namespace {

using namespace std::chrono;

constexpr size_t kMaxHead = 64 * 1024;
constexpr auto kKeepAlive = seconds(15);
// After a failed accept or thread start, the acceptor waits this long, doubling up to the
// longest, before it tries again, so a lasting failure never spins.
constexpr auto kFirstPause = milliseconds(50);
constexpr auto kLongestPause = milliseconds(2000);

std::string randomHex() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return {};
  std::string hex;
  for (unsigned char b : bytes) hex += base::strf("%02x", b);
  return hex;
}

std::string response(const char* status, const char* type, std::string_view body) {
  return base::strf(
             "HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n"
             "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
             status, type, body.size()) +
         std::string(body);
}

constexpr const char* kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\n";
// Tells a page that a newer one took over; its shim closes the stream for good.
constexpr const char* kReplaced = "event: replaced\ndata: \n\n";

// A decimal number of at most 18 digits, or nothing.
std::optional<uint64_t> decimal(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

base::Error socketError() {
  return base::Error(base::winErrorText(static_cast<unsigned long>(WSAGetLastError())));
}

}  // namespace

struct BridgeServer::State {
  Handlers handlers;
  Limits limits;
  std::string token;
  int port = 0;
  SOCKET listener = INVALID_SOCKET;

  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  size_t connections = 0;      // connection threads running
  size_t handlersRunning = 0;  // handler calls in progress
  uint64_t streamCount = 0;    // event streams opened; the newest one serves its load
  PageLoads loads;

  void serve(SOCKET s);
  void answerCall(SOCKET s, const HttpRequest& request, std::string body, Deadline deadline);
  void streamEvents(SOCKET s, const HttpRequest& request);
  bool reply(SOCKET s, const char* status, const char* type, std::string_view body) {
    return sendWithin(s, response(status, type, body), deadlineIn(limits.sendTime));
  }
  // A handler may run only while the server is not stopping; stop waits for those running.
  bool enterHandler() {
    std::lock_guard<std::mutex> guard(lock);
    if (stopping) return false;
    ++handlersRunning;
    return true;
  }
  void leaveHandler() {
    {
      std::lock_guard<std::mutex> guard(lock);
      --handlersRunning;
    }
    changed.notify_all();
  }
  // Waits before the acceptor tries again; false when the server stops meanwhile.
  bool pause(milliseconds& wait) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, wait, [&] { return stopping; });
    wait = std::min(wait * 2, duration_cast<milliseconds>(kLongestPause));
    return !stopping;
  }
};

namespace {

void acceptLoop(const std::shared_ptr<BridgeServer::State>& state) {
  milliseconds wait = kFirstPause;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(state->lock);
      state->changed.wait(guard, [&] {
        return state->stopping || state->connections < state->limits.maxConnections;
      });
      if (state->stopping) return;
    }
    const SOCKET s = accept(state->listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) {
      if (!state->pause(wait)) return;
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(state->lock);
      ++state->connections;
    }
    base::Error noThread;
    try {
      noThread = state->limits.startThread([state, s] {
        state->serve(s);
        {
          std::lock_guard<std::mutex> guard(state->lock);
          --state->connections;
        }
        state->changed.notify_all();
      });
    } catch (...) {
      noThread = base::Error("no thread");
    }
    if (!noThread) {
      wait = kFirstPause;
    } else {
      // No thread for this connection: it is closed, and the next accept waits a moment.
      closesocket(s);
      {
        std::lock_guard<std::mutex> guard(state->lock);
        --state->connections;
      }
      if (!state->pause(wait)) return;
    }
  }
}

}  // namespace

void BridgeServer::State::answerCall(SOCKET s, const HttpRequest& request, std::string body,
                                     Deadline deadline) {
  const std::string load = queryValue(request.target, "load");
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!loads.isLive(load)) {
      reply(s, "409 Conflict", "text/plain; charset=utf-8",
            "this page has been replaced by a newer one; reload it");
      return;
    }
  }
  const auto length = decimal(request.header("content-length"));
  if (!length || !request.header("transfer-encoding").empty()) {
    reply(s, "411 Length Required", "text/plain; charset=utf-8", "malformed call: no length");
    return;
  }
  if (*length > limits.maxBody) {
    reply(s, "413 Content Too Large", "text/plain; charset=utf-8", "the call is too large");
    return;
  }
  while (body.size() < *length) {
    switch (receiveSome(s, body, deadline)) {
      case Received::data:
        break;
      case Received::closed:
        return;
      case Received::timedOut:
        reply(s, "408 Request Timeout", "text/plain; charset=utf-8", "the call took too long");
        return;
    }
  }
  body.resize(*length);
  auto parsed = base::decode(body);
  const base::Json& call = parsed.value;
  if (!parsed.ok()) {
    reply(s, "400 Bad Request", "text/plain; charset=utf-8",
          "malformed call: " + parsed.error.message());
    return;
  }
  if (!call.is_object() || !call.contains("name") || !call["name"].is_string() ||
      !call.contains("args") || !call["args"].is_array()) {
    reply(s, "400 Bad Request", "text/plain; charset=utf-8",
          "malformed call: expected a name and a list of arguments");
    return;
  }
  if (!enterHandler()) {
    reply(s, "503 Service Unavailable", "text/plain; charset=utf-8", "Tessarune is closing");
    return;
  }
  base::Error refused;
  try {
    refused = handlers.call(call["name"].get<std::string>(), call["args"], load);
  } catch (...) {
    refused = base::Error("the call could not be taken");
  }
  leaveHandler();
  if (refused)
    reply(s, "400 Bad Request", "text/plain; charset=utf-8", refused.message());
  else
    reply(s, "200 OK", "application/json", "null");
}

void BridgeServer::State::streamEvents(SOCKET s, const HttpRequest& request) {
  const std::string load = queryValue(request.target, "load");
  const uint64_t lastSeen = decimal(request.header("last-event-id")).value_or(0);
  uint64_t cursor = 0, mine = 0;
  bool live;
  {
    std::lock_guard<std::mutex> guard(lock);
    live = loads.connect(load, lastSeen, cursor);
    if (live) mine = ++streamCount;
  }
  if (!live) {
    sendWithin(s, std::string(kStreamHead) + kReplaced, deadlineIn(limits.sendTime));
    return;
  }
  changed.notify_all();  // an older stream learns it was replaced
  if (!sendWithin(s, std::string(kStreamHead) + "retry: 1000\n: connected\n\n",
                  deadlineIn(limits.sendTime)))
    return;
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    changed.wait_for(guard, kKeepAlive,
                     [&] { return stopping || streamCount != mine || loads.hasAfter(cursor); });
    if (stopping) return;
    if (streamCount != mine) {
      // Another stream took over: a newer page, or this page again after a reconnect.
      const bool replaced = !loads.isLive(load);
      guard.unlock();
      if (replaced) sendWithin(s, kReplaced, deadlineIn(limits.sendTime));
      return;
    }
    uint64_t next = cursor;
    std::string batch = loads.after(next);
    if (batch.empty()) batch = ": still here\n\n";
    guard.unlock();
    const bool sent = sendWithin(s, batch, deadlineIn(limits.sendTime));
    guard.lock();
    // Events whose sending failed stay kept: the page's next stream asks for them by id.
    if (!sent) return;
    cursor = next;
    if (streamCount == mine) loads.sent(next);
  }
}

void BridgeServer::State::serve(SOCKET s) {
  const DWORD sendMs = static_cast<DWORD>(limits.sendTime.count());
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendMs), sizeof sendMs);
  const Deadline deadline = deadlineIn(limits.requestTime);
  try {
    HeadRead head = readHead(s, kMaxHead, deadline);
    switch (head.outcome) {
      case HeadRead::ok:
        break;
      case HeadRead::closed:
        closesocket(s);
        return;
      case HeadRead::timedOut:
        // A peer this slow gets no more of the connection's time.
        reply(s, "408 Request Timeout", "text/plain; charset=utf-8", "the request took too long");
        closesocket(s);
        return;
      case HeadRead::tooLarge:
        reply(s, "431 Request Header Fields Too Large", "text/plain; charset=utf-8",
              "the request is too large");
        closesocket(s);
        return;
    }
    auto request = parseRequestHead(head.head.substr(0, head.head.size() - 4));
    bool closing;
    {
      std::lock_guard<std::mutex> guard(lock);
      closing = stopping;
    }
    // The token, Host and origin are checked here, before any body is read.
    const Route route = request ? routeRequest(*request, token, port) : Route::refused;
    if (!request) {
      reply(s, "400 Bad Request", "text/plain; charset=utf-8", "bad request");
    } else if (closing) {
      reply(s, "503 Service Unavailable", "text/plain; charset=utf-8", "Tessarune is closing");
    } else {
      switch (route) {
        case Route::page: {
          const std::string load = randomHex();
          std::string page;
          if (!load.empty() && enterHandler()) {
            {
              std::lock_guard<std::mutex> guard(lock);
              loads.issue(load);
            }
            try {
              page = handlers.page(load);
            } catch (...) {
            }
            leaveHandler();
          }
          if (page.empty())
            reply(s, "503 Service Unavailable", "text/plain; charset=utf-8", "no page");
          else
            reply(s, "200 OK", "text/html; charset=utf-8", page);
          break;
        }
        case Route::call:
          answerCall(s, *request, std::move(head.rest), deadline);
          break;
        case Route::events:
          streamEvents(s, *request);
          break;
        case Route::notFound:
          reply(s, "404 Not Found", "text/plain; charset=utf-8", "not found");
          break;
        case Route::refused:
          reply(s, "403 Forbidden", "text/plain; charset=utf-8", "forbidden");
          break;
      }
    }
  } catch (...) {
    // A fault in one request never reaches the rest of the program.
  }
  closeGently(s);
}

BridgeServer::BridgeServer() : BridgeServer(Limits{}) {}

BridgeServer::BridgeServer(Limits limits) : state_(std::make_shared<State>()) {
  if (!limits.startThread)
    limits.startThread = [](std::function<void()> fn) { return base::startTask(std::move(fn)); };
  state_->limits = std::move(limits);
}

BridgeServer::~BridgeServer() {
  stop();
}

base::Error BridgeServer::start(Handlers handlers) {
  WSADATA wsa;
  if (const int failed = WSAStartup(MAKEWORD(2, 2), &wsa))
    return base::Error(base::winErrorText(static_cast<unsigned long>(failed)));
  state_->handlers = std::move(handlers);
  state_->token = randomHex();
  if (state_->token.empty()) return base::Error("Windows gave no random numbers");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return socketError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    base::Error error = socketError();
    closesocket(listener);
    return error;
  }
  state_->listener = listener;
  state_->port = ntohs(address.sin_port);
  // The acceptor holds its own share of the state, so it is left to end by itself.
  if (base::Error error = base::startTask([state = state_] { acceptLoop(state); })) {
    closesocket(listener);
    state_->listener = INVALID_SOCKET;
    return error;
  }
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
    state_->loads.add("", script);
  }
  state_->changed.notify_all();
}

bool BridgeServer::sendTo(const std::string& load, const std::string& script) {
  bool queued;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    queued = !load.empty() && state_->loads.add(load, script);
  }
  if (queued) state_->changed.notify_all();
  return queued;
}

void BridgeServer::stop() {
  bool first;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    first = !state_->stopping;
    state_->stopping = true;
  }
  state_->changed.notify_all();
  if (first && state_->listener != INVALID_SOCKET) closesocket(state_->listener);
  std::unique_lock<std::mutex> guard(state_->lock);
  state_->changed.wait(guard, [&] { return state_->handlersRunning == 0; });
}

}  // namespace app
