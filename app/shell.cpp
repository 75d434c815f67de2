#include "app/shell.h"

#include <atomic>

namespace app {

namespace {
std::atomic<WindowShell*> host{nullptr};
}

WindowShell* windowHost() {
  return host.load();
}
void setWindowHost(WindowShell* h) {
  host.store(h);
}

}  // namespace app
