// The ping test: how long a TCP connection to a well-known server in each game region takes
// to open, measured for all regions at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace net {

// One region to measure.
struct pingTarget {
  std::string ID;
  std::string Name;
  std::string Place;
  std::string Host;
  unsigned short Port = 443;
};

// The eight regions, in the order the page shows them.
const std::vector<pingTarget>& pingTargets();

struct pingResult {
  std::string id;
  std::string name;
  std::string place;
  double avg = 0;     // milliseconds, one decimal
  double min = 0;     // milliseconds, one decimal
  double jitter = 0;  // milliseconds, one decimal
  int loss = 0;       // percent of the probes that failed, truncated
  std::string error;  // left out of the JSON when empty
  // Every counted probe's time in probe order (milliseconds, one decimal), null for a probe
  // that got no answer: what the page draws. Null when no probe was made.
  std::optional<std::vector<std::optional<double>>> samples;
};
void to_json(base::Json& j, const pingResult& r);

inline constexpr int kPingProbes = 8;

// Opens one TCP connection to "host:port" ("[v6]:port" for IPv6) and closes it at once:
// the time it took in milliseconds, microsecond resolution.
base::Result<double> tcpPing(const std::string& address, int timeoutMs);

// "host:port", the host in square brackets when it contains a colon.
std::string joinHostPort(const std::string& host, unsigned short port);

// Fills avg, min, jitter and loss from the times of the successful probes (in probe order)
// out of `probes`, or the error "no response" when none succeeded.
void pingStats(pingResult& result, const std::vector<double>& times, int probes = kPingProbes);

// The probes' outcomes as the page draws them: each time to one decimal, a lost probe as none.
std::vector<std::optional<double>> pingSamples(const std::vector<std::optional<double>>& probes);

// Rounds to one decimal place, halves away from zero.
double oneDecimal(double value);

// Measures every target at the same time; one result per target, in table order.
std::vector<pingResult> pingTest(const std::vector<pingTarget>& targets);

}  // namespace net
