// Times how long the program takes from its launch until its page is ready, against a bare
// process start: ./dev bench runs it under Wine beside Tessarune.exe and bare_start.exe. The
// page is ready when the program prints its interface's address (the bridge host does so once
// the page and its functions are in place). Each figure is the median of seven runs.
//
// Both programs are started the same way, with CreateProcess from here, so the floor holds
// everything a start costs that is not the program's own: Wine making the process, loading
// a static executable and ending it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring besideMe(const wchar_t* name) {
  wchar_t own[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own, n);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

double median(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// A program started with its standard output on a pipe; ended and closed when it goes.
class Child {
 public:
  explicit Child(const std::wstring& exe) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&out_, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"\"" + exe + L"\"";
    started_ = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &si, &pi_);
    CloseHandle(writeEnd);
  }
  ~Child() {
    if (started_) {
      TerminateProcess(pi_.hProcess, 0);
      WaitForSingleObject(pi_.hProcess, INFINITE);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    if (out_) CloseHandle(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  void waitForEnd() const { WaitForSingleObject(pi_.hProcess, INFINITE); }
  // Reads until the first line break; false when the output ended before one.
  bool readLine() const {
    char c = 0;
    DWORD got = 0;
    while (ReadFile(out_, &c, 1, &got, nullptr) && got == 1)
      if (c == '\n') return true;
    return false;
  }

 private:
  HANDLE out_ = nullptr;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// From launch to the process's end.
double bareStart(const std::wstring& exe) {
  const auto start = Clock::now();
  Child child(exe);
  if (!child.started()) return -1;
  child.waitForEnd();
  return since(start);
}

// From launch to the first line the program prints; the program is ended after.
double pageReady(const std::wstring& exe) {
  const auto start = Clock::now();
  Child child(exe);
  if (!child.started() || !child.readLine()) return -1;
  return since(start);
}

}  // namespace

int main() {
  const std::wstring bare = besideMe(L"bare_start.exe");
  const std::wstring program = besideMe(L"Tessarune.exe");
  std::vector<double> bareRuns, pageRuns;
  for (int i = 0; i < 7; ++i) {
    bareRuns.push_back(bareStart(bare));
    pageRuns.push_back(pageReady(program));
    Sleep(300);  // lets the ended copy's background work go before the next start
  }
  if (*std::min_element(bareRuns.begin(), bareRuns.end()) < 0 ||
      *std::min_element(pageRuns.begin(), pageRuns.end()) < 0) {
    std::printf("start-up: the program did not print its address\n");
    return 1;
  }
  const double floor = median(bareRuns);
  const double ready = median(pageRuns);
  std::printf("bare process start (bare_start.exe): %.3f s\n", floor);
  std::printf("page ready (Tessarune.exe prints its address): %.3f s\n", ready);
  std::printf("ratio: %.2f (goal: at most 2.5)\n", ready / floor);
  return 0;
}
