// The program's private memory once its tweak list is loaded, as a user meets it: the program
// starts as the bridge host, a page loads from it and asks for "tweaks" as the page does, and
// when the answer has come and the program has settled, GetProcessMemoryInfo reads its
// PrivateUsage. The goal is a fixed amount (16 MB), so the figure is printed against that.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "tests/app/loopback_client.h"

namespace {

using testsupport::Connection;

constexpr double kGoalMb = 16;

struct Bridge {
  int port = 0;
  std::string token;
};

// PrivateUsage; where the system leaves it out (Wine fills only the older counters), the
// commit charge in PagefileUsage, which Windows documents as the same figure.
double privateMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters))
    return 0;
  const SIZE_T bytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  return static_cast<double>(bytes) / (1024 * 1024);
}

// The address the program publishes once its page is ready, read from its data folder.
bool waitForBridge(const std::string& urlFile, HANDLE process, Bridge& out) {
  for (int i = 0; i < 600; ++i) {
    auto text = base::readFile(urlFile);
    const std::string prefix = "http://127.0.0.1:";
    if (text.ok() && text.value.rfind(prefix, 0) == 0 &&
        text.value.find('\n') != std::string::npos) {
      const std::string rest = text.value.substr(prefix.size());
      out.port = std::stoi(rest);
      const size_t slash = rest.find('/');
      out.token = rest.substr(slash + 1, rest.find('/', slash + 1) - slash - 1);
      return true;
    }
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) return false;
  }
  return false;
}

std::string request(const Bridge& b, const std::string& method, const std::string& target,
                    const std::string& body = "") {
  const std::string host = "127.0.0.1:" + std::to_string(b.port);
  std::string text = method + " /" + b.token + "/" + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  if (method == "POST")
    text += "Origin: http://" + host +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
  return text + "Connection: close\r\n\r\n" + body;
}

// What the page does when it opens: loads the document, opens its event stream, asks for the
// tweak list and waits for the answer. False when any step failed.
bool loadTweakList(const Bridge& b) {
  Connection page(b.port, request(b, "GET", ""));
  const std::string& document = page.readUntil();
  const std::string marker = "const load = \"";
  const size_t at = document.find(marker);
  if (at == std::string::npos) return false;
  const size_t from = at + marker.size();
  const std::string load = document.substr(from, document.find('"', from) - from);

  Connection events(b.port, request(b, "GET", "events?load=" + load));
  events.readUntil("\r\n\r\n");
  Connection call(b.port, request(b, "POST", "call?load=" + load,
                                  R"({"name":"invoke","args":[1,"tweaks","[]"]})"));
  if (testsupport::status(call.readUntil()).find(" 200 ") == std::string::npos) return false;
  // The tweak list asks its tools, which may take a while; the stream stays quiet meanwhile.
  for (int i = 0; i < 12; ++i)
    if (events.readUntil("__resolve(1,").find("__resolve(1,") != std::string::npos) return true;
  return false;
}

}  // namespace

int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const std::string urlFile = base::getEnv("ProgramData") + "\\Tessarune\\bridge-url";
  DeleteFileW(base::utf16(urlFile).c_str());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"T:\\Tessarune.exe\"";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    std::printf("could not start T:\\Tessarune.exe (error %lu)\n", GetLastError());
    return 1;
  }
  Bridge bridge;
  const bool ready = waitForBridge(urlFile, info.hProcess, bridge);
  const bool loaded = ready && loadTweakList(bridge);
  // The page call's task and its probes end once the answer is sent; what stays is what the
  // program keeps.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double afterList = privateMb(info.hProcess);
  if (getenv("I32A_HOLD")) {
    std::printf("holding\n");
    fflush(stdout);
    Sleep(30000);
  }
  TerminateProcess(info.hProcess, 0);
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (!loaded) {
    std::printf("the program did not answer the tweak list\n");
    return 1;
  }
  std::printf("private memory after the tweak list loaded: %.1f MB\n", afterList);
  std::printf("private memory against the goal of %.0f MB: %.2f (goal: at most 1.00)\n", kGoalMb,
              afterList / kGoalMb);
  return 0;
}
