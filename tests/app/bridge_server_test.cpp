// The loopback bridge through real sockets: what it admits, what it refuses, which page load
// is live, its event stream, and how it stands up to slow or failing connections.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/bridge_server.h"
#include "base/task.h"
#include "base/text.h"
#include "tests/app/loopback_client.h"

namespace {

using namespace std::chrono_literals;
using testsupport::bodyOf;
using testsupport::Connection;
using testsupport::status;

// Runs a real server on a loopback port for each test, with handlers that make the results visible
// from outside: the page handler serves the load id as the page's whole content, and the call
// handler records what it was given. The usual order in a test is newLoad, then stream for that
// load, then call or the server's send methods, with each reply read back over a plain socket.
class LoopbackBridge : public testing::Test {
 protected:
  // Limits go in at construction, before SetUp starts the server, so a derived fixture passes its
  // own here.
  explicit LoopbackBridge(app::BridgeServer::Limits limits = {}) : server(std::move(limits)) {}

  void SetUp() override {
    // start returns an error object that tests true when something failed, hence ASSERT_FALSE.
    ASSERT_FALSE(server.start(
        {[](const std::string& load) { return "<html>" + load + "</html>"; },
         [this](const std::string& name, const base::Json& args, const std::string& load) {
           // The handler runs while the test's thread is blocked reading the reply, so calls is
           // touched from two threads and is guarded by lock on both sides.
           std::lock_guard<std::mutex> guard(lock);
           calls.push_back(name + " " + args.dump() + " from " + load);
           // The name "refuse" selects the error path; the call has been recorded by then, so a
           // refused one still shows in takenCalls.
           return name == "refuse" ? base::Error("refused by the handler") : base::Error();
         }}));
    port = server.port();
    own = base::strf("127.0.0.1:%d", port);
    const std::string address = server.address();
    token = address.substr(address.find(own) + own.size() + 1);
    token.pop_back();  // the closing slash
  }

  // A path under the token.
  std::string under(const std::string& rest) const {
    return base::strf("/%s/%s", token.c_str(), rest.c_str());
  }

  std::string getRequest(const std::string& path, const std::string& host,
                         const std::string& extra = "") {
    // Each header line in extra must bring its own line break, because the break that follows it
    // is the blank line ending the head. With extra empty, that break comes straight after the
    // Host line.
    return base::strf("GET %s HTTP/1.1\r\nHost: %s\r\n%s\r\n", path.c_str(), host.c_str(),
                      extra.c_str());
  }

  std::string get(const std::string& path, const std::string& host) {
    return Connection(port, getRequest(path, host)).readUntil();
  }

  std::string postRequest(const std::string& path, const std::string& body,
                          const std::string& origin = "") {
    // An empty origin stands for the page's own one, so this helper cannot build a request without
    // an Origin header; a test that needs one writes it by hand.
    std::string request = base::strf("POST %s HTTP/1.1\r\nHost: %s\r\n", path.c_str(), own.c_str());
    request +=
        base::strf("Origin: %s\r\n", origin.empty() ? ("http://" + own).c_str() : origin.c_str());
    request +=
        base::strf("Content-Type: application/json\r\nContent-Length: %zu\r\n\r\n", body.size());
    return request + body;
  }

  std::string call(const std::string& load, const std::string& body = kElevation) {
    return Connection(port, postRequest(under("call?load=" + load), body)).readUntil();
  }

  // Serves the page and answers the load it was served as.
  std::string newLoad() {
    const std::string body = bodyOf(get(under(""), own));
    // The opening tag is 6 characters and the closing one 7, so 13 come off: a 45-byte body leaves
    // a 32-character id.
    return body.substr(6, body.size() - 13);  // inside <html>…</html>
  }

  // Opens the event stream of a load and waits until it is connected.
  std::unique_ptr<Connection> stream(const std::string& load, const std::string& lastSeen = "") {
    auto c = std::make_unique<Connection>(
        port, getRequest(under("events?load=" + load), own,
                         lastSeen.empty() ? "" : "Last-Event-ID: " + lastSeen + "\r\n"));
    // The HTTP head ends in \r\n\r\n, which does not contain \n\n, so this waits past the head for
    // the first blank line of the stream itself.
    c->readUntil("\n\n");
    return c;
  }

  std::vector<std::string> takenCalls() {
    std::lock_guard<std::mutex> guard(lock);
    return calls;
  }

  // The third argument is a string that holds JSON text, not a nested list.
  static constexpr const char* kElevation = R"({"name":"invoke","args":[1,"elevation","[]"]})";

  app::BridgeServer server;
  int port = 0;
  std::string own, token;
  std::mutex lock;
  std::vector<std::string> calls;
};

TEST_F(LoopbackBridge, ServesThePageOnlyWithTheTokenAndALoopbackHost) {
  EXPECT_EQ(token.size(), 32u);
  const std::string reply = get(under(""), own);
  EXPECT_EQ(status(reply), "HTTP/1.1 200 OK");
  // The opening tag, a 32-character load id and the closing tag: 45 bytes.
  EXPECT_EQ(bodyOf(reply).size(), 6 + 32 + 7u) << "a load id of its own: " << reply;
  EXPECT_EQ(status(get(under(""), base::strf("localhost:%d", port))), "HTTP/1.1 200 OK");

  struct Case {
    std::string path, host;
  };
  // Each case spoils either the path or the host and leaves the other right, so a 403 shows that
  // each check works without help from the other.
  const Case refused[] = {
      {"/", own},
      {base::strf("/%s/", std::string(32, '0').c_str()), own},
      {base::strf("/%s/", token.substr(1).c_str()), own},
      {under(""), base::strf("evil.example:%d", port)},  // a page that rebinds its name to us
      {under(""), "127.0.0.1:1"},
      {under(""), ""},
  };
  for (const auto& c : refused)
    EXPECT_EQ(status(get(c.path, c.host)), "HTTP/1.1 403 Forbidden") << c.path << " " << c.host;
}

TEST_F(LoopbackBridge, TakesCallsOnlyFromThePagesOwnOriginAndLiveLoad) {
  const std::string load = newLoad();
  auto events = stream(load);
  const std::string path = under("call?load=" + load);
  const std::string refused[] = {
      postRequest(path, kElevation, "http://evil.example"),
      postRequest(path, kElevation, base::strf("http://localhost:%d", port)),
      postRequest("/nottoken/call?load=" + load, kElevation),
      base::strf("POST %s HTTP/1.1\r\nHost: %s\r\nContent-Length: 2\r\n\r\n{}", path.c_str(),
                 own.c_str()),  // no origin at all
  };
  for (const auto& request : refused)
    EXPECT_EQ(status(Connection(port, request).readUntil()), "HTTP/1.1 403 Forbidden") << request;
  // The status alone would not show this: no refused request may reach the handler.
  EXPECT_TRUE(takenCalls().empty());
  EXPECT_EQ(status(call(load)), "HTTP/1.1 200 OK");
  EXPECT_EQ(takenCalls(),
            (std::vector<std::string>{R"(invoke [1,"elevation","[]"] from )" + load}));
  // Token and origin are right here and only the load is not live, so the answer is a conflict and
  // not a 403.
  EXPECT_EQ(status(call("")), "HTTP/1.1 409 Conflict");
}

TEST_F(LoopbackBridge, MalformedCallsAreAnsweredWithTheirError) {
  const std::string load = newLoad();
  auto events = stream(load);
  // Messages are compared as prefixes, since the text after "malformed call: " in the first case
  // is the parser's own.
  const struct {
    std::string body, status, message;
  } cases[] = {
      {"{\"name\":", "HTTP/1.1 400 Bad Request", "malformed call: "},
      {R"({"name":"invoke"})", "HTTP/1.1 400 Bad Request",
       "malformed call: expected a name and a list of arguments"},
      {R"({"name":1,"args":[]})", "HTTP/1.1 400 Bad Request",
       "malformed call: expected a name and a list of arguments"},
      {R"({"name":"refuse","args":[]})", "HTTP/1.1 400 Bad Request", "refused by the handler"},
  };
  for (const auto& c : cases) {
    const std::string reply = call(load, c.body);
    EXPECT_EQ(status(reply), c.status) << c.body;
    EXPECT_TRUE(bodyOf(reply).starts_with(c.message)) << c.body << " -> " << bodyOf(reply);
  }
}

TEST_F(LoopbackBridge, AReplacedPageGetsNoCallThroughAndNoAnswerReachesAnotherPage) {
  const std::string first = newLoad();
  auto firstEvents = stream(first);
  EXPECT_EQ(status(call(first)), "HTTP/1.1 200 OK");

  // Serving the page again is what makes the first load stale; its open stream is told so by a
  // "replaced" event.
  const std::string second = newLoad();
  auto secondEvents = stream(second);
  EXPECT_NE(firstEvents->readUntil("event: replaced").find("event: replaced"), std::string::npos);
  // The first page's answer arrives after the second page took over: it goes nowhere.
  EXPECT_FALSE(server.sendTo(first, "window.__resolve(1,'for the first page',null)"));

  const std::string refused = call(first);
  EXPECT_EQ(status(refused), "HTTP/1.1 409 Conflict");
  EXPECT_EQ(bodyOf(refused), "this page has been replaced by a newer one; reload it");
  // Still one: the call made before the replacement. The refused one never got to the handler.
  EXPECT_EQ(takenCalls().size(), 1u);
  // The replaced page's stream cannot take the page back either.
  EXPECT_NE(stream(first)->readUntil("event: replaced").find("event: replaced"), std::string::npos);
  EXPECT_EQ(status(call(first)), "HTTP/1.1 409 Conflict");

  // Both answers carry the same call number, 1, so only the load id keeps one page from taking the
  // other's result.
  EXPECT_TRUE(server.sendTo(second, "window.__resolve(1,'for the second page',null)"));
  const std::string seen = secondEvents->readUntil("second page");
  EXPECT_NE(seen.find("for the second page"), std::string::npos);
  EXPECT_EQ(seen.find("for the first page"), std::string::npos);
  EXPECT_EQ(status(call(second)), "HTTP/1.1 200 OK");
}

TEST_F(LoopbackBridge, SendsScriptsWaitingForThePageAndEachLineAsData) {
  server.send("window.early=1");  // waits for a page
  const std::string load = newLoad();
  auto events = stream(load);
  EXPECT_NE(events->readUntil("window.early=1\n\n").find("id: 1\ndata: window.early=1\n\n"),
            std::string::npos);
  // A line break would end a data field, so the script is split over two data lines under one id;
  // an EventSource joins them again with a newline.
  server.send("a()\nb()");
  EXPECT_NE(events->readUntil("data: b()\n\n").find("id: 2\ndata: a()\ndata: b()\n\n"),
            std::string::npos);
}

TEST_F(LoopbackBridge, AStreamThatReconnectsGetsWhatItMissedOnce) {
  const std::string load = newLoad();
  auto events = stream(load);
  server.sendTo(load, "a()");
  EXPECT_NE(events->readUntil("a()\n\n").find("id: 1\ndata: a()"), std::string::npos);
  // The connection breaks; what is sent meanwhile is taken off the queue by a send that fails.
  events->reset();
  // One message goes to the load and one to whichever page is live; both draw on the same
  // numbering, so they are expected as 2 and 3.
  server.sendTo(load, "b()");
  server.send("c()");

  // The 1 is the last id this page saw, so the replay has to begin at 2 and leave a() out.
  auto again = stream(load, "1");
  const std::string seen = again->readUntil("c()\n\n");
  EXPECT_NE(seen.find("id: 2\ndata: b()\n\nid: 3\ndata: c()\n\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("a()"), std::string::npos) << "seen before: " << seen;

  // A stream that reconnects before it saw any event gets them all again.
  again->reset();
  // No Last-Event-ID is sent this time, so b() has to come again although the stream before was
  // already given it.
  EXPECT_NE(stream(load)->readUntil("c()\n\n").find("data: b()"), std::string::npos);
}

TEST_F(LoopbackBridge, RefusesBeforeReadingTheBodyAndCapsItsSize) {
  const std::string load = newLoad();
  auto events = stream(load);
  // Heads that promise a large body which never comes are answered at once.
  const auto headOnly = [&](const std::string& path) {
    // The length is declared but no body follows, so a server that read the body first would have
    // nothing to answer yet. The wrong token gives 403 and not 413, which shows that access is
    // checked before size.
    return base::strf(
        "POST %s HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nContent-Length: 100000000\r\n\r\n",
        path.c_str(), own.c_str(), own.c_str());
  };
  EXPECT_EQ(status(Connection(port, headOnly("/wrongtoken/call?load=" + load)).readUntil()),
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(status(Connection(port, headOnly(under("call?load=" + load))).readUntil()),
            "HTTP/1.1 413 Content Too Large");
  EXPECT_TRUE(takenCalls().empty());
}

// Gives the server a one-second request time and room for two connections, and counts how many
// connection threads run at once.
class SlowClients : public LoopbackBridge {
 protected:
  // Static, because the constructor calls it to build the argument for the base class, before the
  // fixture exists.
  static app::BridgeServer::Limits limits() {
    app::BridgeServer::Limits limits;
    limits.requestTime = 1000ms;
    limits.maxConnections = 2;
    limits.startThread = [](std::function<void()> fn) {
      return base::startTask([fn = std::move(fn)] {
        const int now = ++running;
        // Raises most to now unless it is already as high. A failed exchange reloads seen: with
        // now 2 and seen 1, if another thread stores 2 first, seen becomes 2 and the loop ends.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        fn();
        --running;
      });
    };
    return limits;
  }
  SlowClients() : LoopbackBridge(limits()) {}

  // Shared by the tests of this fixture, so a test that reads the peak sets most back first.
  // running needs no reset, as each thread takes itself off again.
  static inline std::atomic<int> running{0}, most{0};
};

TEST_F(SlowClients, AClientThatTricklesIsCutOffWhileOthersAreServed) {
  Connection trickle(port, "GET " + under("") + " HTTP/1.1\r\n");
  // The head never gets its blank line. At one line per 100 ms, 100 lines take about 10 s, far
  // beyond the 1 s limit, so the loop ends early only if new bytes do not renew the time allowed.
  int lines = 0;
  while (lines < 100 && !trickle.readable(100ms) && trickle.write("X-Slow: 1\r\n")) ++lines;
  EXPECT_LT(lines, 100) << "the trickling client still held its connection after 10 s";
  EXPECT_EQ(status(trickle.readUntil()), "HTTP/1.1 408 Request Timeout");
  EXPECT_EQ(status(get(under(""), own)), "HTTP/1.1 200 OK");
}

TEST_F(SlowClients, ConnectionsBeyondTheCapWaitAndAreServed) {
  most = 0;
  std::vector<std::unique_ptr<Connection>> idle;
  // Four silent connections against a cap of two: the real request can be served only as idle ones
  // time out and give up their places.
  for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<Connection>(port, ""));
  EXPECT_EQ(status(get(under(""), own)), "HTTP/1.1 200 OK");
  for (auto& c : idle) EXPECT_EQ(status(c->readUntil()), "HTTP/1.1 408 Request Timeout");
  EXPECT_LE(most.load(), 2);
}

// Makes the first two attempts to start a connection's thread fail, then starts threads normally.
class ThreadFailures : public LoopbackBridge {
 protected:
  static app::BridgeServer::Limits limits() {
    app::BridgeServer::Limits limits;
    limits.startThread = [](std::function<void()> fn) {
      // The old value is tested: 2 and 1 fail, 0 and everything below go on to start a thread.
      if (failures-- > 0) return base::Error("Not enough resources are available");
      return base::startTask(std::move(fn));
    };
    return limits;
  }
  ThreadFailures() : LoopbackBridge(limits()) {}

  // Used up by the first two connections and not set back, so another test in this fixture would
  // have to set it again.
  static inline std::atomic<int> failures{2};
};

TEST_F(ThreadFailures, AConnectionWithoutAThreadIsClosedAndTheServerGoesOn) {
  // An empty reply means that the connection was closed without even a status line.
  EXPECT_EQ(Connection(port, getRequest(under(""), own)).readUntil(), "");
  EXPECT_EQ(Connection(port, getRequest(under(""), own)).readUntil(), "");
  EXPECT_EQ(status(get(under(""), own)), "HTTP/1.1 200 OK");
}

}  // namespace
