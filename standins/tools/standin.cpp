#include "standin.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fstream>
#include <random>
#include <sstream>

namespace standin {

namespace {

std::string toUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string text(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

std::wstring toUtf16(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? toUtf8(std::wstring(buffer, n)) : std::string();
}

std::string stateFolder() {
  std::string folder = env(L"TESSARUNE_STANDINS");
  if (!folder.empty()) return folder;
  std::string data = env(L"ProgramData");
  if (data.empty()) data = "C:\\ProgramData";
  return data + "\\TessaruneStandins";
}

std::string statePath(const std::string& tool) {
  return stateFolder() + "\\" + tool + ".json";
}

// Text in the console's OEM code page, as Windows' own tools write into a pipe.
std::string oem(const std::string& utf8) {
  const std::wstring wide = toUtf16(utf8);
  if (wide.empty()) return {};
  const UINT page = GetOEMCP();
  const int n = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(n, '\0');
  WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
}

void write(DWORD which, const std::string& text) {
  std::string crlf;
  for (char c : oem(text)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  DWORD done = 0;
  WriteFile(GetStdHandle(which), crlf.data(), static_cast<DWORD>(crlf.size()), &done, nullptr);
}

}  // namespace

std::vector<std::string> arguments() {
  const std::string delay = env(L"TESSARUNE_STANDIN_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(strtoul(delay.c_str(), nullptr, 10)));
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

bool german() {
  return same(env(L"TESSARUNE_STANDIN_LANGUAGE"), "de");
}

std::string say(const std::string& english, const std::string& germanText) {
  return german() ? germanText : english;
}

std::string translated(const Translations& germanTexts, const std::string& english) {
  const auto it = germanTexts.find(english);
  return german() && it != germanTexts.end() ? it->second : english;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool same(const std::string& a, const std::string& b) {
  return lower(a) == lower(b);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && same(text.substr(0, prefix.size()), prefix);
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

namespace {

bool listed(const wchar_t* variable, const std::string& tool, const std::string& command) {
  std::stringstream entries(env(variable));
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const size_t space = entry.find(' ');
    const std::string name = entry.substr(0, space);
    const std::string start = space == std::string::npos ? "" : entry.substr(space + 1);
    if (same(name, tool) && startsWith(command, start)) return true;
  }
  return false;
}

constexpr const wchar_t* kLingering = L"TESSARUNE_STANDIN_LINGERING";

// Starts a copy of this tool, with the same command line and standard handles, that only waits.
void leaveHelper(const std::string& tool) {
  wchar_t self[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return;
  std::wstring line = GetCommandLineW();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetEnvironmentVariableW(kLingering, L"1");
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(kLingering, nullptr);
  if (!started) return;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  SHCreateDirectoryExW(nullptr, toUtf16(stateFolder()).c_str(), nullptr);
  std::ofstream(toUtf16(stateFolder() + "\\" + tool + ".lingering").c_str()) << pi.dwProcessId;
}

}  // namespace

bool toldToFail(const std::string& tool, const std::string& command) {
  if (!env(kLingering).empty()) Sleep(INFINITE);
  if (listed(L"TESSARUNE_STANDIN_LINGER", tool, command)) leaveHelper(tool);
  if (listed(L"TESSARUNE_STANDIN_HANG", tool, command)) Sleep(INFINITE);
  return listed(L"TESSARUNE_STANDIN_FAIL", tool, command);
}

namespace {

// Another process may hold the file for a moment (a reader while we replace it, or the test
// that is adjusting it); such moments are waited out instead of being taken for a fresh PC.
bool briefly(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// Tries `step` until it succeeds, again and again while it fails only for a moment. The wait
// ends as soon as the file is free; its bound (half a minute) only keeps a file that stays
// held from hanging the tool, as two seconds did not on a loaded machine.
template <typename Step>
DWORD whileHeld(Step step) {
  for (int attempt = 0;; ++attempt) {
    if (step()) return 0;
    const DWORD error = GetLastError();
    if (!briefly(error) || attempt == 1500) return error;
    Sleep(20);
  }
}

[[noreturn]] void giveUp(const std::string& what) {
  err("stand-in: " + what + "\n");
  ExitProcess(2);
}

// The whole file; false when it does not exist. Exits when it exists but cannot be read.
bool readState(const std::wstring& path, std::string& text) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD error = whileHeld([&] {
    file = CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  if (error) giveUp("cannot open " + toUtf8(path));
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) && got > 0)
    text.append(buffer, got);
  CloseHandle(file);
  if (!ok) giveUp("cannot read " + toUtf8(path));
  return true;
}

}  // namespace

Json loadState(const std::string& tool, const Json& initial) {
  std::string text;
  if (!readState(toUtf16(statePath(tool)), text)) {
    // The PC as first seen is written down, so that a test can read and adjust it.
    saveState(tool, initial);
    return initial;
  }
  Json state = Json::parse(text, nullptr, false);
  if (state.is_discarded()) giveUp(statePath(tool) + " is not JSON");
  return state;
}

void saveState(const std::string& tool, const Json& state) {
  const std::wstring folder = toUtf16(stateFolder());
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  const std::wstring path = toUtf16(statePath(tool));
  const std::wstring temp = path + L".tmp" + std::to_wstring(GetCurrentProcessId());
  {
    std::ofstream file(temp.c_str(), std::ios::binary | std::ios::trunc);
    file << state.dump(2);
    if (!file.flush()) giveUp("cannot write " + toUtf8(temp));
  }
  if (whileHeld(
          [&] { return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING); })) {
    DeleteFileW(temp.c_str());
    giveUp("cannot replace " + toUtf8(path));
  }
}

void out(const std::string& text) {
  write(STD_OUTPUT_HANDLE, text);
}
void err(const std::string& text) {
  write(STD_ERROR_HANDLE, text);
}

void record(const std::string& tool, const std::vector<std::string>& args) {
  SHCreateDirectoryExW(nullptr, toUtf16(stateFolder()).c_str(), nullptr);
  const std::wstring path = toUtf16(stateFolder() + "\\" + tool + ".runs");
  // Appends are atomic for one write call, so runs that overlap never mix their lines.
  HANDLE file = INVALID_HANDLE_VALUE;
  whileHeld([&] {
    file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (file == INVALID_HANDLE_VALUE) giveUp("cannot record to " + toUtf8(path));
  const std::string line = joined(args) + "\r\n";
  DWORD done = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
  CloseHandle(file);
}

std::string newGuid() {
  std::random_device device;
  std::mt19937_64 random(device());
  char text[37];
  const uint64_t a = random(), b = random();
  snprintf(text, sizeof(text), "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
           static_cast<unsigned>(a >> 16) & 0xffff, static_cast<unsigned>(a) & 0xfff,
           static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
           static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

}  // namespace standin
