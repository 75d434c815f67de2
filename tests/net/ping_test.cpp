// The ping test: its statistics from given probe times, and the live measurement against
// loopback listeners started here (a region that answers, one where nothing listens, and
// eight regions measured at once).
#include "net/ping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/json.h"
#include "peers.h"

namespace net {
namespace {

TEST(PingStats, FromTheSuccessfulProbeTimes) {
  struct Case {
    std::vector<double> times;
    double avg, min, jitter;
    int loss;
  } cases[] = {
      {{10, 12, 11}, 11, 10, 1.5, 62},
      {{7.25}, 7.3, 7.3, 0, 87},  // one success: no jitter, and avg is min
      {{20, 30, 20, 30, 20}, 24, 20, 10, 37},
      {{1, 2, 1, 2, 1, 2, 1, 2}, 1.5, 1, 1, 0},
      {{100.25, 100.35}, 100.3, 100.3, 0.1, 75},
  };
  for (const Case& c : cases) {
    pingResult r;
    pingStats(r, c.times);
    EXPECT_DOUBLE_EQ(r.avg, c.avg) << c.times.size();
    EXPECT_DOUBLE_EQ(r.min, c.min) << c.times.size();
    EXPECT_DOUBLE_EQ(r.jitter, c.jitter) << c.times.size();
    EXPECT_EQ(r.loss, c.loss) << c.times.size();
    EXPECT_EQ(r.error, "");
  }
  pingResult none;
  pingStats(none, {});
  EXPECT_EQ(none.error, "no response");
  EXPECT_EQ(none.loss, 100);
  EXPECT_EQ(none.avg + none.min + none.jitter, 0);
}

TEST(PingStats, HalvesRoundAwayFromZero) {
  EXPECT_DOUBLE_EQ(oneDecimal(2.25), 2.3);
  EXPECT_DOUBLE_EQ(oneDecimal(-2.25), -2.3);
  EXPECT_DOUBLE_EQ(oneDecimal(2.249), 2.2);
  EXPECT_DOUBLE_EQ(oneDecimal(0.05), 0.1);
}

TEST(PingResult, JsonLeavesOutAnEmptyErrorAndShowsLostProbesAsNull) {
  pingResult ok{"eu", "Europe", "Frankfurt", 21.5, 20, 1.5, 12, "", std::nullopt};
  ok.samples = pingSamples({20.04, std::nullopt, 22.96});
  EXPECT_EQ(base::encode(base::Json(ok)),
            R"({"id":"eu","name":"Europe","place":"Frankfurt","avg":21.5,"min":20.0,)"
            R"("jitter":1.5,"loss":12,"samples":[20.0,null,23.0]})");
  // A server that could not be looked up was never probed.
  pingResult failed{
      "me", "Middle East", "Bahrain", 0, 0, 0, 100, "couldn't look up the server", std::nullopt};
  EXPECT_EQ(base::encode(base::Json(failed)),
            R"({"id":"me","name":"Middle East","place":"Bahrain","avg":0.0,"min":0.0,)"
            R"("jitter":0.0,"loss":100,"error":"couldn't look up the server","samples":null})");
}

TEST(PingAddress, IPv6HostsGoInBrackets) {
  EXPECT_EQ(joinHostPort("10.1.2.3", 443), "10.1.2.3:443");
  EXPECT_EQ(joinHostPort("::1", 443), "[::1]:443");
  EXPECT_EQ(joinHostPort("2600:1f18::5", 8443), "[2600:1f18::5]:8443");
}

TEST(PingTargets, EightRegionsInTheirOrder) {
  std::vector<std::string> ids;
  for (const pingTarget& t : pingTargets()) ids.push_back(t.ID + "/" + t.Name + "/" + t.Place);
  EXPECT_EQ(ids, (std::vector<std::string>{"nae/NA East/Virginia", "nac/NA Central/Ohio",
                                           "naw/NA West/Oregon", "eu/Europe/Frankfurt",
                                           "br/Brazil/São Paulo", "asia/Asia/Tokyo",
                                           "oce/Oceania/Sydney", "me/Middle East/Bahrain"}));
#if TESSARUNE_LOOPBACK_TARGETS
  // This build may reach nothing but this machine.
  for (const pingTarget& t : pingTargets()) EXPECT_EQ(t.Host.rfind("127.", 0), 0u) << t.Host;
#endif
}

// A port on which nothing listens: bound by a listener that is gone again.
unsigned short closedPort() {
  peers::TcpListener gone("127.0.0.1");
  return gone.port();
}

TEST(PingLive, AReachableAndARefusingRegion) {
  peers::TcpListener listener("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  const auto results = pingTest({{"up", "Up", "Here", "127.0.0.1", listener.port()},
                                 {"down", "Down", "Nowhere", "127.0.0.1", closedPort()}});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].id, "up");
  EXPECT_EQ(results[0].error, "");
  EXPECT_EQ(results[0].loss, 0);
  EXPECT_GT(results[0].avg, 0);
  EXPECT_LE(results[0].min, results[0].avg);
  // The warm-up and the eight probes, each opened and closed; only the eight are drawn.
  EXPECT_EQ(listener.accepted().size(), 9u);
  ASSERT_TRUE(results[0].samples);
  ASSERT_EQ(results[0].samples->size(), 8u);
  for (const auto& t : *results[0].samples) EXPECT_TRUE(t && *t >= 0);
  EXPECT_EQ(results[1].id, "down");
  EXPECT_EQ(results[1].name, "Down");
  EXPECT_EQ(results[1].place, "Nowhere");
  EXPECT_EQ(results[1].error, "no response");
  EXPECT_EQ(results[1].loss, 100);
  EXPECT_EQ(results[1].avg + results[1].min + results[1].jitter, 0);
  ASSERT_TRUE(results[1].samples);
  EXPECT_EQ(*results[1].samples, std::vector<std::optional<double>>(8));
}

TEST(PingLive, OneProbeAnswersWithItsTimeOrItsError) {
  peers::TcpListener listener("127.0.0.1");
  const auto up = tcpPing(joinHostPort("127.0.0.1", listener.port()), 2000);
  EXPECT_FALSE(up.error) << up.error.message();
  EXPECT_GT(up.value, 0);
  const auto down = tcpPing(joinHostPort("127.0.0.1", closedPort()), 2000);
  EXPECT_TRUE(down.error);
  EXPECT_EQ(down.value, 0);
}

TEST(PingLive, EveryRegionIsMeasuredAtTheSameTime) {
  std::vector<std::unique_ptr<peers::TcpListener>> listeners;
  std::vector<pingTarget> targets;
  for (int i = 0; i < 8; ++i) {
    std::string address = "127.0.0.";
    address += std::to_string(40 + i);
    std::string id = "r";
    id += std::to_string(i);
    listeners.push_back(std::make_unique<peers::TcpListener>(address));
    ASSERT_TRUE(listeners.back()->ok()) << address;
    targets.push_back({id, "Region", "Place", address, listeners.back()->port()});
  }
  const auto results = pingTest(targets);
  ASSERT_EQ(results.size(), 8u);
  // Each region's nine connections span more than a second of probe gaps; measured one after
  // another, every region would have finished before the next began. Together, each region's
  // first connection comes before any region's last.
  peers::Clock::time_point latestFirst{}, earliestLast = peers::Clock::time_point::max();
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(results[i].id, targets[i].ID);
    EXPECT_EQ(results[i].loss, 0) << i;
    const auto accepted = listeners[i]->accepted();
    ASSERT_EQ(accepted.size(), 9u) << i;
    latestFirst = std::max(latestFirst, accepted.front());
    earliestLast = std::min(earliestLast, accepted.back());
  }
  EXPECT_LT(latestFirst, earliestLast);
}

}  // namespace
}  // namespace net
