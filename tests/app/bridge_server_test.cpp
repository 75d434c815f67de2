// The loopback bridge through real sockets: what it admits, what it refuses, and its event stream.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>

#include "app/bridge_server.h"
#include "base/text.h"

namespace {

// A raw HTTP connection to the bridge: sends one request and reads the reply as it arrives.
class Connection {
 public:
  Connection(int port, const std::string& request) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    DWORD timeout = 5000;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      send(socket_, request.data(), static_cast<int>(request.size()), 0);
  }
  ~Connection() { closesocket(socket_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Everything read so far, once `until` is in it, the server has closed, or nothing came for
  // five seconds. An empty `until` reads to the end.
  const std::string& readUntil(const std::string& until = "") {
    char buffer[4096];
    int n;
    while ((until.empty() || reply_.find(until) == std::string::npos) &&
           (n = recv(socket_, buffer, sizeof buffer, 0)) > 0)
      reply_.append(buffer, static_cast<size_t>(n));
    return reply_;
  }

 private:
  SOCKET socket_;
  std::string reply_;
};

std::string httpExchange(int port, const std::string& request) {
  return Connection(port, request).readUntil();
}

std::string status(const std::string& reply) {
  return reply.substr(0, reply.find("\r\n"));
}

class LoopbackBridge : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.start({[] { return std::string("<html>page</html>"); },
                               [this](const std::string& name, const base::Json& args) {
                                 std::lock_guard<std::mutex> guard(lock);
                                 calls.push_back(name + " " + args.dump());
                               }}));
    port = server.port();
    const std::string address = server.address();
    token =
        address.substr(address.find(base::strf(":%d/", port)) + base::strf(":%d/", port).size());
    token.pop_back();  // the closing slash
  }

  std::string post(const std::string& path, const std::string& host, const std::string& origin) {
    const std::string body = R"({"name":"invoke","args":[1,"elevation","[]"]})";
    std::string request =
        base::strf("POST %s HTTP/1.1\r\nHost: %s\r\n", path.c_str(), host.c_str());
    if (!origin.empty()) request += base::strf("Origin: %s\r\n", origin.c_str());
    request +=
        base::strf("Content-Type: application/json\r\nContent-Length: %zu\r\n\r\n", body.size());
    request += body;
    return httpExchange(port, request);
  }

  std::string get(const std::string& path, const std::string& host) {
    return httpExchange(
        port, base::strf("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n", path.c_str(), host.c_str()));
  }

  app::BridgeServer server;
  int port = 0;
  std::string token;
  std::mutex lock;

  // A path under the token.
  std::string under(const char* rest) const { return base::strf("/%s/%s", token.c_str(), rest); }
  std::vector<std::string> calls;
};

TEST_F(LoopbackBridge, ServesThePageOnlyWithTheTokenAndALoopbackHost) {
  EXPECT_EQ(token.size(), 32u);
  const std::string own = base::strf("127.0.0.1:%d", port);
  const std::string reply = get(under(""), own);
  EXPECT_EQ(status(reply), "HTTP/1.1 200 OK");
  EXPECT_NE(reply.find("<html>page</html>"), std::string::npos);
  EXPECT_EQ(status(get(under(""), base::strf("localhost:%d", port))), "HTTP/1.1 200 OK");

  struct Case {
    std::string path, host;
  };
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

TEST_F(LoopbackBridge, TakesCallsOnlyFromThePagesOwnOrigin) {
  const std::string own = base::strf("127.0.0.1:%d", port);
  const std::string path = under("call");
  EXPECT_EQ(status(post(path, own, "http://evil.example")), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(status(post(path, own, "")), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(status(post(path, own, base::strf("http://localhost:%d", port))),
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(status(post("/nottoken/call", own, base::strf("http://%s", own.c_str()))),
            "HTTP/1.1 403 Forbidden");
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(calls.empty());
  }
  EXPECT_EQ(status(post(path, own, base::strf("http://%s", own.c_str()))), "HTTP/1.1 200 OK");
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(calls, (std::vector<std::string>{R"(invoke [1,"elevation","[]"])"}));
}

TEST_F(LoopbackBridge, SendsScriptsToTheNewestEventStream) {
  const std::string request =
      base::strf("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n", under("events").c_str(), port);
  server.send("window.early=1");  // waits for a page
  Connection first(port, request);
  EXPECT_NE(first.readUntil("data: window.early=1\n\n").find("text/event-stream"),
            std::string::npos);
  server.send("a()\nb()");
  EXPECT_NE(first.readUntil("data: b()\n\n").find("data: a()\ndata: b()\n\n"), std::string::npos);

  Connection second(port, request);  // takes over from the first
  EXPECT_NE(first.readUntil("event: replaced").find("event: replaced"), std::string::npos);
  server.send("c()");
  EXPECT_NE(second.readUntil("data: c()").find("data: c()"), std::string::npos);
  EXPECT_EQ(first.readUntil().find("c()"), std::string::npos);
}

}  // namespace
