#include "app/native_window.h"

#include <windows.h>

#include <algorithm>

#include "base/utf.h"
#include "base/winerror.h"

namespace app {

namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr const wchar_t* kClassName = L"TessaruneWindow";

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->handleMessage(window, message, wparam, lparam);
  } catch (...) {
    // Nothing may cross the window procedure; the message is treated as handled.
    return 0;
  }
}

void registerClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(10, 12, 17));
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

ScreenBox workAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info))
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const RECT& r = info.rcWork;
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The window's DPI where the system can say (Windows 10 1607 on), else the system's.
unsigned windowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto getDpi = user32 ? reinterpret_cast<GetDpiForWindowFn>(
                             reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                       : nullptr;
  const UINT dpi = getDpi ? getDpi(window) : 0;
  return dpi ? dpi : 96;
}

}  // namespace

ScreenBox centredIn(int width, int height, const ScreenBox& workArea) {
  ScreenBox box;
  box.width = std::max(0, std::min(width, workArea.width));
  box.height = std::max(0, std::min(height, workArea.height));
  box.x = workArea.x + (workArea.width - box.width) / 2;
  box.y = workArea.y + (workArea.height - box.height) / 2;
  return box;
}

NativeWindow::NativeWindow(const WindowOptions& options) {
  open(options);
}

bool NativeWindow::open(const WindowOptions& options) {
  registerClass();
  const ScreenBox box = centredIn(options.width, options.height,
                                  workAreaOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)));
  HWND made = CreateWindowExW(0, kClassName, base::utf16(options.title).c_str(),
                              WS_OVERLAPPEDWINDOW, box.x, box.y, box.width, box.height, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
  if (!made) {
    createError_ = base::lastError();
    return false;
  }
  dpi_ = windowDpi(made);
  window_ = made;
  ShowWindow(made, SW_SHOWNORMAL);
  UpdateWindow(made);
  // Work queued before the window existed was posted to no one.
  bool queued = false;
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    queued = !queue_.empty();
  }
  if (queued) PostMessageW(made, kRunQueued, 0, 0);
  return true;
}

NativeWindow::~NativeWindow() {
  destroy();
}

void NativeWindow::setMinimumSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
}

void NativeWindow::setSize(int width, int height) {
  if (HWND w = window_)
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindow::setStatus(const std::string& text) {
  status_ = base::utf16(text);
  if (HWND w = window_) InvalidateRect(w, nullptr, TRUE);
}

void NativeWindow::run() {
  MSG message;
  if (window_) {
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Nothing queued now will ever run: it is dropped here, so that a caller waiting on its
  // answer learns at once, and later dispatches are refused.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    loopEnded_ = true;
    dropped.swap(queue_);
  }
}

bool NativeWindow::dispatch(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (loopEnded_) return false;  // fn is dropped as this call returns, outside the lock
    queue_.push_back(std::move(fn));
  }
  if (HWND w = window_) PostMessageW(w, kRunQueued, 0, 0);
  return true;
}

void NativeWindow::runQueued() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      fn();
    } catch (...) {
      // A dispatched function's fault stays inside it.
    }
  }
}

void NativeWindow::terminate() {
  PostQuitMessage(0);
}

void NativeWindow::destroy() {
  HWND w = window_.exchange(nullptr);
  if (w && IsWindow(w)) DestroyWindow(w);
}

long long NativeWindow::handleMessage(HWND window, unsigned message, unsigned long long wparam,
                                      long long lparam) {
  switch (message) {
    case kRunQueued:
      runQueued();
      return 0;
    case WM_GETMINMAXINFO: {
      // Never larger than the work area of the window's monitor: a minimum taller than the
      // screen would keep the window's lower part out of reach.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const ScreenBox work = workAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
      if (minWidth_ > 0) info->ptMinTrackSize.x = std::min(minWidth_, work.width);
      if (minHeight_ > 0) info->ptMinTrackSize.y = std::min(minHeight_, work.height);
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor with another scale: the minimum follows the scale, and the window
      // takes the size and place the system suggests for it.
      const unsigned dpi = HIWORD(wparam);
      if (dpi && dpi_) {
        minWidth_ = MulDiv(minWidth_, dpi, dpi_);
        minHeight_ = MulDiv(minHeight_, dpi, dpi_);
        dpi_ = dpi;
      }
      if (const auto* suggested = reinterpret_cast<const RECT*>(lparam))
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(238, 241, 247));
      DrawTextW(dc, status_.c_str(), static_cast<int>(status_.size()), &client,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Closed by the user or the system (destroy() has already let go of the window): the
      // message loop ends.
      if (window_.exchange(nullptr)) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace app
