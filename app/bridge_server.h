// The loopback server that carries the page to an outside browser and its calls back: the page
// at /T/, calls as POST /T/call, the program's scripts as the event stream /T/events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace app {

class BridgeServer {
 public:
  struct Handlers {
    std::function<std::string()> page;  // the document to serve
    std::function<void(const std::string& name, const base::Json& args)> call;  // a page call
  };

  BridgeServer();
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
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace app
