// Starting Windows' command-line tools: hidden and waited for, or in a console of their own.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/folders.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "system/tools.h"

namespace sys {

namespace {

bool hasExtension(const std::string& name) {
  const std::string base = base::baseName(name);
  return base.find('.') != std::string::npos;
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

// The tool's output pipe: our end reads with overlapped calls, so that waiting for output can
// also wait for the tool's end and the deadline; the tool's end is an ordinary inheritable
// handle. Each pipe has a name of its own and admits one client, which is us.
struct Pipe {
  base::UniqueHandle read;
  base::UniqueHandle write;
};

base::Error makePipe(Pipe& pipe) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name =
      base::utf16(base::strf("\\\\.\\pipe\\Tessarune.tool.%lu.%u.%llu", GetCurrentProcessId(),
                             ++counter, static_cast<unsigned long long>(GetTickCount64())));
  pipe.read.reset(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 1 << 16,
      0, nullptr));
  if (!pipe.read) return base::lastError();
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  pipe.write.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &sa,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!pipe.write) return base::lastError();
  return {};
}

// The list of handles one child may inherit, so that runs started at the same time never
// hold each other's pipes open.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that holds the tool and everything it starts, so that the whole tree can be ended.
base::UniqueHandle makeJob() {
  base::UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  return job;
}

// Lets the processes a finished tool left behind on purpose (an installer's app, a helper it
// started) live on when the job's handle closes.
void releaseJob(HANDLE job) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

struct Started {
  base::UniqueHandle process;
  base::UniqueHandle job;     // when the tool is waited for
  base::UniqueHandle output;  // read end of the output pipe, when output is captured
  base::Error error;
};

base::Error startFailure(const std::string& application) {
  return base::Error(base::strf("couldn't start %s: %s", base::baseName(application).c_str(),
                                base::winErrorText(GetLastError()).c_str()));
}

// Starts the tool hidden, its standard handles on NUL or the output pipe. A waited-for tool
// starts suspended, is put into its job, and only then runs, so nothing it starts escapes.
Started launchHidden(const std::string& application, const std::string& line, Output output,
                     bool waited) {
  Started started;
  base::UniqueHandle nul = openNul();
  Pipe pipe;
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nul.get();
  std::vector<HANDLE> inherited{nul.get()};
  if (output != Output::discard) {
    if (base::Error e = makePipe(pipe)) {
      started.error = e;
      return started;
    }
    si.StartupInfo.hStdOutput = pipe.write.get();
    if (output == Output::combined) si.StartupInfo.hStdError = pipe.write.get();
    inherited.push_back(pipe.write.get());
  }
  InheritList list(std::move(inherited));
  if (!list.get()) {
    started.error = base::lastError();
    return started;
  }
  si.lpAttributeList = list.get();
  if (waited) started.job = makeJob();

  std::wstring wline = base::utf16(line);
  const std::wstring wapp = base::utf16(application);
  const std::wstring folder = base::utf16(base::systemFolder());
  const DWORD flags =
      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | (started.job ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(wapp.c_str(), wline.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      folder.c_str(), &si.StartupInfo, &pi)) {
    started.error = startFailure(application);
    started.job.reset();
    return started;
  }
  base::UniqueHandle thread(pi.hThread);
  started.process.reset(pi.hProcess);
  // Without a job (one that cannot be made or joined) only the tool itself can be ended.
  if (started.job && !AssignProcessToJobObject(started.job.get(), pi.hProcess)) started.job.reset();
  if (flags & CREATE_SUSPENDED) ResumeThread(thread.get());
  started.output = std::move(pipe.read);
  return started;  // our copy of the write end closes here: only the tool holds it now
}

class Clock {
 public:
  explicit Clock(Deadline deadline)
      : endless_(deadline == kNoDeadline),
        end_(GetTickCount64() + (endless_ ? 0 : static_cast<ULONGLONG>(deadline.count()))) {}
  DWORD left() const {
    if (endless_) return INFINITE;
    const ULONGLONG now = GetTickCount64();
    if (now >= end_) return 0;
    const ULONGLONG rest = end_ - now;
    return rest >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(rest);
  }

 private:
  bool endless_;
  ULONGLONG end_;
};

// Reads the tool's output until the pipe closes, or until the tool has ended and what it wrote
// has been taken (a process it left behind may hold the pipe open for ever). False when the
// deadline passed first.
class Reader {
 public:
  Reader(HANDLE pipe, HANDLE process) : pipe_(pipe), process_(process) {
    event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  }

  bool run(const Clock& clock) {
    if (!event_) return true;
    for (;;) {
      if (!pending_ && !start()) return true;  // the pipe closed
      if (pending_ && ended_) {
        finish();
        return true;
      }
      HANDLE waits[2] = {event_.get(), process_};
      const DWORD which = WaitForMultipleObjects(2, waits, FALSE, clock.left());
      if (which == WAIT_OBJECT_0) {
        if (!complete(false)) return true;
      } else if (which == WAIT_OBJECT_0 + 1) {
        ended_ = true;
      } else {
        cancel();
        return false;
      }
    }
  }

  std::string text() const { return text_; }

  ~Reader() { cancel(); }

 private:
  // Starts a read; false when the pipe has closed. A read that completes at once is kept and
  // the next one started.
  bool start() {
    for (;;) {
      overlapped_ = OVERLAPPED{};
      overlapped_.hEvent = event_.get();
      DWORD got = 0;
      if (ReadFile(pipe_, buffer_, sizeof(buffer_), &got, &overlapped_)) {
        text_.append(buffer_, got);
        continue;
      }
      if (GetLastError() != ERROR_IO_PENDING) return false;
      pending_ = true;
      return true;
    }
  }

  // Takes the pending read's result; false when the pipe has closed.
  bool complete(bool wait) {
    DWORD got = 0;
    const bool ok = GetOverlappedResult(pipe_, &overlapped_, &got, wait);
    pending_ = false;
    if (ok) text_.append(buffer_, got);
    return ok;
  }

  void cancel() {
    if (!pending_) return;
    CancelIoEx(pipe_, &overlapped_);
    complete(true);
  }

  // The tool has ended, so all it wrote is in the pipe: take that, without waiting for more.
  void finish() {
    cancel();
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
      if (!start()) return;
      if (pending_) cancel();
    }
  }

  HANDLE pipe_;
  HANDLE process_;
  base::UniqueHandle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  bool ended_ = false;
  char buffer_[16384];
  std::string text_;
};

// Ends the tool and every process it started, and waits a moment for them to go.
void endTree(const Started& started) {
  if (started.job) TerminateJobObject(started.job.get(), 1);
  TerminateProcess(started.process.get(), 1);
  WaitForSingleObject(started.process.get(), 5000);
}

}  // namespace

base::Result<std::string> toolPath(const std::string& tool) {
  if (tool.find_first_of("\\/:") != std::string::npos) return {tool, {}};
  const std::string name = hasExtension(tool) ? tool : tool + ".exe";
  std::string folder = base::systemFolder();
  if (base::equalFold(name, "powershell.exe"))
    folder = base::joinPath(folder, "WindowsPowerShell\\v1.0");
  const std::string path = base::joinPath(folder, name);
  if (base::isFile(path)) return {path, {}};
  return base::fail<std::string>(base::strf("couldn't find %s in the system folder", tool.c_str()));
}

base::Result<std::string> runTool(const std::string& tool, const std::vector<std::string>& args,
                                  Output output, Deadline deadline) {
  const Clock clock(deadline);
  auto path = toolPath(tool);
  if (path.error) return {std::string(), path.error};
  Started started = launchHidden(path.value, commandLine(tool, args), output, true);
  if (started.error) return {std::string(), started.error};
  const base::Error late(base::strf("%s didn't finish in time", tool.c_str()));
  std::string text;
  if (started.output) {
    Reader reader(started.output.get(), started.process.get());
    const bool done = reader.run(clock);
    text = toUtf8(reader.text());
    if (!done) {
      endTree(started);
      return {text, late};
    }
  }
  if (WaitForSingleObject(started.process.get(), clock.left()) != WAIT_OBJECT_0) {
    endTree(started);
    return {text, late};
  }
  if (started.job) releaseJob(started.job.get());
  DWORD code = 0;
  if (!GetExitCodeProcess(started.process.get(), &code)) return {text, base::lastError()};
  if (code != 0) return {text, base::Error(base::strf("exit status %lu", code))};
  return {text, {}};
}

base::Error startTool(const std::string& tool, const std::vector<std::string>& args) {
  auto path = toolPath(tool);
  if (path.error) return path.error;
  return launchHidden(path.value, commandLine(tool, args), Output::discard, false).error;
}

base::Result<std::string> consoleTool(const std::string& tool) {
  auto path = toolPath(tool);
  if (path.error) return path;
  return {"\"" + path.value + "\"", {}};
}

// cmd looks a bare command up in its working folder before anything else, so the console
// works in the system folder, where only Windows' own tools are.
base::Error startConsole(const std::string& line) {
  auto path = toolPath("cmd.exe");
  if (path.error) return path.error;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  std::wstring wline = base::utf16(line);
  const std::wstring wapp = base::utf16(path.value);
  const std::wstring folder = base::utf16(base::systemFolder());
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(wapp.c_str(), wline.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                      nullptr, folder.c_str(), &si, &pi))
    return startFailure(path.value);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

base::Result<std::string> ps(const std::string& script, Deadline deadline) {
  auto run = runTool("powershell",
                     {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      "$ProgressPreference='SilentlyContinue'; " + script},
                     Output::combined, deadline);
  return {std::string(base::trim(run.value)), run.error};
}

base::Error launchConsole(const std::string& title, const std::string& commands) {
  return startConsole(consoleCommandLine(title, commands));
}

}  // namespace sys
