// Stands in for an app or a game: sleeps until it is killed.
//
//   sleeper [--mem MB] [--ready EVENT]
//
// --mem MB      allocates MB mebibytes and touches every page, so the working set is real
// --ready EVENT sets the named event once the memory is in place, so a starter can wait
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  size_t megabytes = 0;
  const wchar_t* ready = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--mem") == 0) megabytes = std::wcstoul(argv[i + 1], nullptr, 10);
    if (std::wcscmp(argv[i], L"--ready") == 0) ready = argv[i + 1];
  }
  if (megabytes > 0) {
    const size_t bytes = megabytes << 20;
    auto* block = static_cast<volatile char*>(
        VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (block == nullptr) return 2;
    for (size_t at = 0; at < bytes; at += 4096) block[at] = 1;
  }
  if (ready != nullptr) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready);
    if (event == nullptr) return 3;
    SetEvent(event);
    CloseHandle(event);
  }
  for (;;) Sleep(INFINITE);
}
