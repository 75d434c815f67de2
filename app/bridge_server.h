// The loopback server that carries the page to an outside browser and its calls back: the page
// at /T/, calls as POST /T/call, the program's scripts as the event stream /T/events. Each
// serving of the page is a load of its own (see bridge_events.h): calls and streams name their
// load in the query ("?load=…"), and only the live load's calls are taken.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace app {

class BridgeServer {
 public:
  struct Handlers {
    // The document for a new load of the page; its calls will name this load.
    std::function<std::string(const std::string& load)> page;
    // A call from the live load. An error refuses it: the page's call fails with the message.
    std::function<base::Error(const std::string& name, const base::Json& args,
                              const std::string& load)>
        call;
  };

  struct Limits {
    // The whole of a request's head and body, however slowly it arrives.
    std::chrono::milliseconds requestTime{10000};
    // Any one reply, or one batch of events, on its way out.
    std::chrono::milliseconds sendTime{10000};
    size_t maxBody = 1024 * 1024;
    // Connections served at once, each on a thread of its own; more wait to be accepted.
    size_t maxConnections = 32;
    // Starts a connection's thread; the error says why none could be started.
    std::function<base::Error(std::function<void()>)> startThread;
  };

  BridgeServer();
  explicit BridgeServer(Limits limits);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Listens on 127.0.0.1 at a port the system chooses, under a new random token.
  base::Error start(Handlers handlers);
  // http://127.0.0.1:PORT/TOKEN/
  std::string address() const;
  int port() const;
  // Sends a script to the live page; scripts wait while no page is connected.
  void send(const std::string& script);
  // Sends a script to that load only; false, with the script dropped, when it is not live.
  bool sendTo(const std::string& load, const std::string& script);
  // Stops taking connections and ends the event streams; returns once no handler runs, and
  // none is called again.
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace app
