// Starting Windows' command-line tools: hidden and waited for, or in a console of their own.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "tweaks/tools.h"

namespace tweaks {

namespace {

// Child processes inherit every inheritable handle that exists while they are created, so a
// pipe end made for one tool must not be open while another thread starts a different tool:
// that tool would hold the pipe open and its reader would never see the end. Pipes are made,
// handed over and closed under this lock.
std::mutex& launchLock() {
  static std::mutex lock;
  return lock;
}

bool hasExtension(const std::string& name) {
  const std::string base = base::baseName(name);
  return base.find('.') != std::string::npos;
}

// The tool's full path, looked up in the folders of PATH only: neither the current folder nor
// the program's own folder is searched, so a file dropped there is never run in its place.
base::Result<std::string> findTool(const std::string& tool) {
  if (tool.find_first_of("\\/:") != std::string::npos) return {tool, {}};
  const std::string name = hasExtension(tool) ? tool : tool + ".exe";
  for (const auto& folder : base::split(base::getEnv("PATH"), ';')) {
    const std::string dir(base::trim(folder));
    if (dir.empty()) continue;
    const std::string candidate = base::joinPath(dir, name);
    if (base::pathExists(candidate) && !base::isDir(candidate)) return {candidate, {}};
  }
  return base::fail<std::string>(base::strf("couldn't find %s on the system path", tool.c_str()));
}

base::UniqueHandle openNul() {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  return base::UniqueHandle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                        nullptr));
}

// Tools print in the console's OEM code page; text that is not already UTF-8 is read in it.
std::string toUtf8(const std::string& bytes) {
  if (base::utf16Strict(bytes)) return bytes;
  const UINT page = GetOEMCP();
  const int n =
      MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return base::validUtf8(bytes);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return base::utf8(wide);
}

std::string readAll(HANDLE pipe) {
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

struct Started {
  base::UniqueHandle process;
  base::UniqueHandle output;  // read end of the output pipe, when output is captured
  base::Error error;
};

Started launch(const std::string& application, std::string line, DWORD flags, bool hidden,
               Output output) {
  Started started;
  std::lock_guard<std::mutex> guard(launchLock());
  base::UniqueHandle nul = openNul();
  base::UniqueHandle writeEnd;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (hidden) {
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
    if (output != Output::discard) {
      SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
      HANDLE readEnd = nullptr, write = nullptr;
      if (!CreatePipe(&readEnd, &write, &sa, 0)) {
        started.error = base::lastError();
        return started;
      }
      started.output.reset(readEnd);
      writeEnd.reset(write);
      SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
      si.hStdOutput = write;
      if (output == Output::combined) si.hStdError = write;
    }
  }
  std::wstring wline = base::utf16(line);
  const std::wstring wapp = base::utf16(application);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(wapp.c_str(), wline.data(), nullptr, nullptr, hidden, flags, nullptr, nullptr,
                      &si, &pi)) {
    started.error =
        base::Error(base::strf("couldn't start %s: %s", base::baseName(application).c_str(),
                               base::winErrorText(GetLastError()).c_str()));
    started.output.reset();
    return started;
  }
  CloseHandle(pi.hThread);
  started.process.reset(pi.hProcess);
  return started;  // the write end closes here, so the reader sees the end when the tool exits
}

Started launchTool(const std::string& tool, const std::vector<std::string>& args, Output output) {
  auto path = findTool(tool);
  if (path.error) return Started{{}, {}, path.error};
  return launch(path.value, commandLine(tool, args), CREATE_NO_WINDOW, true, output);
}

}  // namespace

base::Result<std::string> runTool(const std::string& tool, const std::vector<std::string>& args,
                                  Output output) {
  Started started = launchTool(tool, args, output);
  if (started.error) return {std::string(), started.error};
  std::string text = started.output ? toUtf8(readAll(started.output.get())) : std::string();
  WaitForSingleObject(started.process.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(started.process.get(), &code)) return {text, base::lastError()};
  if (code != 0) return {text, base::Error(base::strf("exit status %lu", code))};
  return {text, {}};
}

base::Error startTool(const std::string& tool, const std::vector<std::string>& args) {
  return launchTool(tool, args, Output::discard).error;
}

base::Error startConsole(const std::string& line) {
  auto path = findTool("cmd.exe");
  if (path.error) return path.error;
  return launch(path.value, line, CREATE_NEW_CONSOLE, false, Output::discard).error;
}

base::Result<std::string> ps(const std::string& script) {
  auto run =
      runTool("powershell", {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                             "-Command", "$ProgressPreference='SilentlyContinue'; " + script});
  return {std::string(base::trim(run.value)), run.error};
}

}  // namespace tweaks
