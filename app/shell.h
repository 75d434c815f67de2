// The window shell: the program's one window and the page inside it. Everything but
// dispatch runs on the window thread; other threads reach the window only through dispatch.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/json.h"

struct HWND__;

namespace app {

// One load of the page: every call carries the load that made it, and its answer goes back to
// that load only, never to a page that replaced it.
using PageLoad = std::string;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Records a minimum tracking size when minimumHint is set, else sets the window's size.
  virtual void setSize(int width, int height, bool minimumHint) = 0;
  // From the next document on the page has a global function of this name; a page call runs
  // fn on the window thread with the call's arguments as a JSON array and the load it came from.
  virtual void bind(const std::string& name,
                    std::function<void(const base::Json& args, const PageLoad& from)> fn) = 0;
  // A script that runs in every new document before the page's own scripts.
  virtual void init(const std::string& script) = 0;
  virtual void setHtml(const std::string& html) = 0;
  // The message loop; returns when terminate is called or the window is closed, or at once
  // with the reason when a host that opens its window here could not open it.
  virtual base::Error run() = 0;
  // Callable from any thread: queues fn for the window thread, which runs queued functions
  // in order. Once the message loop has ended nothing runs any more: fn is dropped at once
  // and the answer is false.
  virtual bool dispatch(std::function<void()> fn) = 0;
  // Runs a script in the live page without waiting for a result.
  virtual void eval(const std::string& script) = 0;
  // Runs a script in that load of the page only; dropped when another load has replaced it.
  virtual void evalIn(const PageLoad& load, const std::string& script) = 0;
  virtual HWND__* window() = 0;
  virtual void terminate() = 0;
  virtual void destroy() = 0;
};

// Makes host the window host every part of the program posts into, or clears it (null).
// Clearing waits until no postToWindow is still handing work to the old host.
void setWindowHost(WindowShell* host);

// Hands fn to the window thread of the window host, where it runs with the host. False, with
// fn dropped at once, when there is no host or its message loop has ended.
bool postToWindow(std::function<void(WindowShell&)> fn);

// The window host's native window, for owning dialogs opened from other threads; null when
// there is no host.
HWND__* mainWindow();

}  // namespace app
