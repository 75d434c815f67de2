// What a test tells the stand-in runtime, the journal in which the stand-in writes down what
// the program asked of it, and the posted tasks through which it answers on the program's
// thread, as the real runtime does: later, through the thread's message loop, never inside
// the call that asked.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace standin {

// Under HKCU, read at every environment creation; without it the stand-in answers everything
// at once and writes nothing down.
//   Journal      REG_SZ        the file the stand-in appends its lines to; the last document
//                              handed to NavigateToString goes to the same path + ".html"
//   Environment  REG_SZ        ok | fail (every creation answers E_FAIL) | fail-once (the
//                              first one does) | refuse (the call itself returns E_FAIL and
//                              nothing answers)
//   Controller   REG_SZ        ok | late (the call returns E_FAIL, and a controller still
//                              arrives later, after the program has given up on it)
//   DelayMs      REG_DWORD     how long each creation answer waits
//   Page         REG_MULTI_SZ  what the page does once the program's document is up, one
//                              step a line, each in its own turn of the message loop:
//                                message <source|self> <text>   posts a web message
//                                navigate <address>              starts a navigation
inline constexpr const wchar_t* kControlKey = L"Software\\TessaruneTests\\WebView2Standin";

struct Control {
  std::wstring journal;
  std::string environment = "ok";
  std::string controller = "ok";
  unsigned delayMs = 0;
  std::vector<std::string> page;
};

// The control as last read.
const Control& control();
void readControl();

// Appends one line to the journal (nothing when there is none).
void note(const std::string& line);
// Writes a whole file beside the journal: its path + suffix.
void noteFile(const std::string& suffix, const std::string& text);

std::string narrow(const wchar_t* text);
std::wstring wide(const std::string& text);
// The text on one journal line: backslashes, line breaks and tabs escaped.
std::string oneLine(const std::string& text);
std::string hex(unsigned long value);

// Runs fn on the calling thread from its message loop, after delayMs (0: at the next turn).
// Tasks without a delay run in the order they were asked for.
void later(std::function<void()> fn, unsigned delayMs = 0);
// Tasks asked for that have not run yet.
int pendingTasks();

// Writes down the use of an object after its last release and stops the process there.
[[noreturn]] void usedAfterRelease(const std::string& what);

}  // namespace standin
