// The program's top-level Win32 window with its message loop and the queue through which other
// threads hand work to the window thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "base/error.h"

struct HWND__;

namespace app {

struct WindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  std::string dataFolder;     // the web view's user-data folder
  bool forceWebView = false;  // the web view host even under Wine (development builds)
};

// A rectangle on the screen, in pixels.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenBox&) const = default;
};

// A window of this size centred in the work area, made no larger than the work area, so that
// its caption is never above the screen's edge.
ScreenBox centredIn(int width, int height, const ScreenBox& workArea);

class NativeWindow {
 public:
  // No window yet: work can be queued for the window thread before open().
  NativeWindow() = default;
  // Opens the window at once (see open); check window() for success.
  explicit NativeWindow(const WindowOptions& options);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Read from any thread; null once the window is gone.
  HWND__* window() const { return window_.load(); }
  const base::Error& createError() const { return createError_; }
  // Creates the window centred in the primary monitor's work area and no larger than it, and
  // wakes it for any work queued before; false, with createError() saying why, when it failed.
  bool open(const WindowOptions& options);
  void setMinimumSize(int width, int height);
  void setSize(int width, int height);
  // The line the client area shows.
  void setStatus(const std::string& text);
  // The message loop, until the window closes or terminate(); without a window it returns at
  // once. Either way, what is still queued is dropped and later dispatches are refused.
  void run();
  // Queues fn for the window thread; false, with fn dropped at once, after the loop has ended.
  bool dispatch(std::function<void()> fn);
  void terminate();
  void destroy();

  // The window procedure's work for this window (WPARAM, LPARAM and LRESULT in Win32 terms).
  // Closing the window ends the message loop; destroy() does not, so that a message box shown
  // after it still waits for its answer.
  long long handleMessage(HWND__* window, unsigned message, unsigned long long wparam,
                          long long lparam);

 private:
  void runQueued();

  std::atomic<HWND__*> window_{nullptr};
  base::Error createError_;
  int minWidth_ = 0, minHeight_ = 0;
  unsigned dpi_ = 96;  // the window's DPI, which the minimum size was given for
  std::wstring status_;
  std::mutex queueLock_;
  std::deque<std::function<void()>> queue_;
  bool loopEnded_ = false;  // under queueLock_
};

}  // namespace app
