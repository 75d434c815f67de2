#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/native_window.h"

namespace {

using app::ScreenBox;

TEST(NativeWindowPlacement, AWindowLargerThanTheWorkAreaIsShrunkToItAndStaysOnIt) {
  struct Case {
    int width, height;
    ScreenBox work, placed;
  };
  const Case cases[] = {
      // 100 % on 1920 × 1080 with a taskbar: centred as it is.
      {1120, 760, {0, 0, 1920, 1040}, {400, 140, 1120, 760}},
      // 150 % on 1920 × 1080: taller than the screen, its caption went to y = -30.
      {1680, 1140, {0, 0, 1920, 1040}, {120, 0, 1680, 1040}},
      // 125 % on 1366 × 768: wider and taller.
      {1400, 950, {0, 0, 1366, 728}, {0, 0, 1366, 728}},
      // A work area that does not start at the origin (taskbar on the left or top).
      {1120, 760, {62, 40, 1858, 1040}, {431, 180, 1120, 760}},
  };
  for (const auto& c : cases) {
    const ScreenBox placed = app::centredIn(c.width, c.height, c.work);
    EXPECT_EQ(placed, c.placed) << c.width << "x" << c.height << " in " << c.work.width << "x"
                                << c.work.height << ": " << placed.x << "," << placed.y << " "
                                << placed.width << "x" << placed.height;
  }
}

RECT workArea() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

app::WindowOptions windowOf(int width, int height) {
  app::WindowOptions options;
  options.title = "Tessarune window test";
  options.width = width;
  options.height = height;
  return options;
}

bool quitPending() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

TEST(NativeWindowPlacement, TheWindowAndItsMinimumFitTheWorkArea) {
  const RECT work = workArea();
  const auto options = windowOf(work.right - work.left + 200, work.bottom - work.top + 200);
  app::NativeWindow window(options);
  ASSERT_NE(window.window(), nullptr);
  RECT r{};
  GetWindowRect(window.window(), &r);
  EXPECT_GE(r.left, work.left);
  EXPECT_GE(r.top, work.top);
  EXPECT_LE(r.right, work.right);
  EXPECT_LE(r.bottom, work.bottom);

  window.setMinimumSize(options.width, options.height);
  MINMAXINFO limits{};
  SendMessageW(window.window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_LE(limits.ptMinTrackSize.x, work.right - work.left);
  EXPECT_LE(limits.ptMinTrackSize.y, work.bottom - work.top);
  window.destroy();
  EXPECT_FALSE(quitPending());
}

TEST(NativeWindowPlacement, AChangeOfScaleTakesTheSuggestedPlaceAndScalesTheMinimum) {
  app::NativeWindow window(windowOf(800, 600));
  ASSERT_NE(window.window(), nullptr);
  window.setMinimumSize(400, 300);
  RECT suggested{100, 80, 100 + 1200, 80 + 900};
  SendMessageW(window.window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  RECT r{};
  GetWindowRect(window.window(), &r);
  EXPECT_EQ(r.left, suggested.left);
  EXPECT_EQ(r.top, suggested.top);
  EXPECT_EQ(r.right - r.left, 1200);
  EXPECT_EQ(r.bottom - r.top, 900);
  MINMAXINFO limits{};
  SendMessageW(window.window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 600);
  EXPECT_EQ(limits.ptMinTrackSize.y, 450);
  window.destroy();
}

TEST(NativeWindowLoop, ClosingTheWindowEndsTheLoopButDestroyingItLeavesNoQuitBehind) {
  const auto options = windowOf(400, 300);
  {
    app::NativeWindow window(options);
    ASSERT_NE(window.window(), nullptr);
    window.destroy();
    // A message box shown now would wait for its answer.
    EXPECT_FALSE(quitPending());
  }
  app::NativeWindow window(options);
  ASSERT_NE(window.window(), nullptr);
  SendMessageW(window.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.window(), nullptr);
  EXPECT_TRUE(quitPending());
}

TEST(NativeWindowLoop, WorkQueuedBeforeTheWindowOpensRunsOnceItsLoopDoes) {
  app::NativeWindow window;
  std::vector<int> ran;
  ASSERT_TRUE(window.dispatch([&] { ran.push_back(1); }));
  ASSERT_TRUE(window.dispatch([&] {
    ran.push_back(2);
    window.terminate();
  }));
  ASSERT_TRUE(window.open(windowOf(400, 300)));
  window.run();
  EXPECT_EQ(ran, std::vector<int>({1, 2}));
  EXPECT_FALSE(window.dispatch([] {}));
  window.destroy();
}

TEST(NativeWindowLoop, WithoutAWindowTheLoopEndsAtOnceAndDropsWhatWasQueued) {
  app::NativeWindow window;
  bool ran = false;
  ASSERT_TRUE(window.dispatch([&] { ran = true; }));
  window.run();  // a loop without a window would wait for ever
  EXPECT_FALSE(ran);
  EXPECT_FALSE(window.dispatch([] {}));
}

}  // namespace
