// The fair floor of the start-up bench: a program of ours with user32, as every program with a
// window has, that exits as soon as it has started. Under Wine, loading user32 brings up the
// display driver, which is most of what any windowed program's start costs.
#include <windows.h>

int main() {
  return GetSystemMetrics(SM_CXSCREEN) < 0 ? 1 : 0;
}
