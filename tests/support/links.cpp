#include "tests/support/links.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/files.h"
#include "base/utf.h"

namespace testsupport {

namespace {

// Runs a Linux program (Wine starts it natively) and waits until `done` holds.
template <class Done>
void runLinux(const std::string& line, Done done) {
  const std::string program = line.substr(0, line.find(' '));
  std::wstring wline = base::utf16(line);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(base::utf16("\\\\?\\unix" + program).c_str(), wline.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &si, &pi))
    throw std::runtime_error("couldn't start " + program);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 500 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!done()) throw std::runtime_error(line + " did not finish");
}

}  // namespace

std::string unixPath(const std::string& path) {
  using Fn = char*(__cdecl*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) throw std::runtime_error("not running under Wine");
  char* unix = fn(base::utf16(path).c_str());
  if (!unix) throw std::runtime_error("no Linux path for " + path);
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

void plantLink(const std::string& link, const std::string& target) {
  const std::string line = "/bin/ln -s \"" + unixPath(target) + "\" \"" +
                           unixPath(base::dirOf(link)) + "/" + base::baseName(link) + "\"";
  runLinux(line, [&] { return base::pathExists(link); });
}

void removeLink(const std::string& link) {
  const std::string line =
      "/bin/rm -f \"" + unixPath(base::dirOf(link)) + "/" + base::baseName(link) + "\"";
  runLinux(line, [&] { return !base::pathExists(link); });
}

void moveAside(const std::string& path) {
  const std::string from = unixPath(base::dirOf(path)) + "/" + base::baseName(path);
  const std::string line = "/bin/mv \"" + from + "\" \"" + from + ".away\"";
  runLinux(line, [&] { return !base::pathExists(path) && base::pathExists(path + ".away"); });
}

}  // namespace testsupport
