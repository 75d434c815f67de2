#include "net/ping.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "net/sockets.h"

namespace net {

namespace {

// The regional DynamoDB endpoints of AWS: plain TLS services in every region.
std::vector<pingTarget> realTargets() {
  return {
      {"nae", "NA East", "Virginia", "dynamodb.us-east-1.amazonaws.com", 443},
      {"nac", "NA Central", "Ohio", "dynamodb.us-east-2.amazonaws.com", 443},
      {"naw", "NA West", "Oregon", "dynamodb.us-west-2.amazonaws.com", 443},
      {"eu", "Europe", "Frankfurt", "dynamodb.eu-central-1.amazonaws.com", 443},
      {"br", "Brazil", "São Paulo", "dynamodb.sa-east-1.amazonaws.com", 443},
      {"asia", "Asia", "Tokyo", "dynamodb.ap-northeast-1.amazonaws.com", 443},
      {"oce", "Oceania", "Sydney", "dynamodb.ap-southeast-2.amazonaws.com", 443},
      {"me", "Middle East", "Bahrain", "dynamodb.me-south-1.amazonaws.com", 443},
  };
}

#if TESSARUNE_LOOPBACK_TARGETS
// Development build: the same regions at the loopback stand-in on 127.0.0.1:47443; nothing
// listens on 47444, so the last region shows how a region that never answers looks.
std::vector<pingTarget> loopbackTargets() {
  std::vector<pingTarget> targets = realTargets();
  for (pingTarget& t : targets) {
    t.Host = "127.0.0.1";
    t.Port = 47443;
  }
  targets.back().Port = 47444;
  return targets;
}
#endif

}  // namespace

const std::vector<pingTarget>& pingTargets() {
#if TESSARUNE_LOOPBACK_TARGETS
  static const std::vector<pingTarget> targets = loopbackTargets();
#else
  static const std::vector<pingTarget> targets = realTargets();
#endif
  return targets;
}

void to_json(base::Json& j, const pingResult& r) {
  j = base::Json::object();
  j["id"] = r.id;
  j["name"] = r.name;
  j["place"] = r.place;
  j["avg"] = r.avg;
  j["min"] = r.min;
  j["jitter"] = r.jitter;
  j["loss"] = r.loss;
  if (!r.error.empty()) j["error"] = r.error;
  j["samples"] = base::Json(nullptr);
  if (r.samples) {
    j["samples"] = base::Json::array();
    for (const auto& t : *r.samples)
      j["samples"].push_back(t ? base::Json(*t) : base::Json(nullptr));
  }
}

std::string joinHostPort(const std::string& host, unsigned short port) {
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

double oneDecimal(double value) {
  return std::round(value * 10) / 10;
}

base::Result<double> tcpPing(const std::string& address, int timeoutMs) {
  if (base::Error e = startSockets()) return {0, e};
  sockaddr_storage to{};
  int length = 0;
  if (base::Error e = numericAddress(address, SOCK_STREAM, to, length)) return {0, e};
  const auto start = std::chrono::steady_clock::now();
  Socket s(socket(to.ss_family, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return {0, socketError(WSAGetLastError())};
  u_long nonBlocking = 1;
  ioctlsocket(s.get(), FIONBIO, &nonBlocking);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&to), length) == SOCKET_ERROR) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return {0, socketError(error)};
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s.get(), &writable);
    FD_SET(s.get(), &failed);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) return {0, socketError(WSAGetLastError())};
    if (ready == 0) return {0, socketError(WSAETIMEDOUT)};
    int soError = 0;
    int size = sizeof(soError);
    getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &size);
    if (FD_ISSET(s.get(), &failed) || soError != 0)
      return {0, socketError(soError ? soError : WSAECONNREFUSED)};
  }
  const double ms = millisSince(start);
  return {ms, {}};
}

std::vector<std::optional<double>> pingSamples(const std::vector<std::optional<double>>& probes) {
  std::vector<std::optional<double>> shown;
  shown.reserve(probes.size());
  for (const auto& t : probes)
    shown.push_back(t ? std::optional<double>(oneDecimal(*t)) : std::nullopt);
  return shown;
}

void pingStats(pingResult& result, const std::vector<double>& times, int probes) {
  const int successes = static_cast<int>(times.size());
  result.loss = (100 * probes - 100 * successes) / probes;
  if (times.empty()) {
    result.error = "no response";
    return;
  }
  double sum = 0, smallest = times[0], steps = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    sum += times[i];
    smallest = std::min(smallest, times[i]);
    if (i > 0) steps += std::fabs(times[i] - times[i - 1]);
  }
  result.avg = oneDecimal(sum / successes);
  result.min = oneDecimal(smallest);
  result.jitter = successes > 1 ? oneDecimal(steps / (successes - 1)) : 0;
}

namespace {

constexpr int kProbeTimeoutMs = 2000;
constexpr auto kProbeGap = std::chrono::milliseconds(120);

// The first address the system resolver gives for the host, as text; empty when none.
std::string firstAddress(const std::string& host) {
  if (startSockets()) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw =
      found->ai_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  const bool ok = inet_ntop(found->ai_family, raw, text, sizeof(text)) != nullptr;
  freeaddrinfo(found);
  return ok ? text : "";
}

pingResult named(const pingTarget& target) {
  pingResult result;
  result.id = target.ID;
  result.name = target.Name;
  result.place = target.Place;
  return result;
}

pingResult measure(const pingTarget& target) {
  pingResult result = named(target);
  const std::string address = firstAddress(target.Host);
  if (address.empty()) {
    result.error = "couldn't look up the server";
    result.loss = 100;
    return result;
  }
  const std::string joined = joinHostPort(address, target.Port);
  tcpPing(joined, kProbeTimeoutMs);  // warm-up: resolves the route; never counted
  std::vector<double> times;
  std::vector<std::optional<double>> probes;
  for (int i = 0; i < kPingProbes; ++i) {
    const auto probe = tcpPing(joined, kProbeTimeoutMs);
    if (probe.ok()) times.push_back(probe.value);
    probes.push_back(probe.ok() ? std::optional<double>(probe.value) : std::nullopt);
    std::this_thread::sleep_for(kProbeGap);
  }
  pingStats(result, times);
  result.samples = pingSamples(probes);
  return result;
}

}  // namespace

std::vector<pingResult> pingTest(const std::vector<pingTarget>& targets) {
  std::vector<pingResult> results(targets.size());
  std::vector<std::thread> tasks;
  tasks.reserve(targets.size());
  for (size_t i = 0; i < targets.size(); ++i)
    tasks.emplace_back([&, i] {
      try {
        results[i] = measure(targets[i]);
      } catch (...) {
        results[i] = named(targets[i]);
        pingStats(results[i], {});
      }
    });
  for (auto& task : tasks) task.join();
  return results;
}

}  // namespace net
