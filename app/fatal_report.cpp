#include "app/fatal_report.h"

#include "app/command_line.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cxxabi.h>

namespace app {

namespace {

void writeError(const char* text, size_t size) {
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr);
}

// One line per frame: the module's file name and the offset into it. Nothing here allocates,
// as the fault may be that memory ran out.
void reportStack() {
  void* frames[48];
  const USHORT count = RtlCaptureStackBackTrace(1, 48, frames, nullptr);
  char line[400];
  int n = std::snprintf(line, sizeof line,
                        "Tessarune stopped on an uncaught exception; its call stack:\n");
  writeError(line, static_cast<size_t>(n));
  for (USHORT i = 0; i < count; ++i) {
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(frames[i]), &module)) {
      char path[MAX_PATH];
      const DWORD size = GetModuleFileNameA(module, path, MAX_PATH);
      if (size > 0 && size < MAX_PATH) {
        const char* base = path;
        for (const char* p = path; *p; ++p)
          if (*p == '\\' || *p == '/') base = p + 1;
        std::snprintf(name, sizeof name, "%s", base);
      }
    }
    // Without a module, the address itself.
    const uintptr_t at = reinterpret_cast<uintptr_t>(frames[i]);
    const uintptr_t offset = module ? at - reinterpret_cast<uintptr_t>(module) : at;
    n = std::snprintf(line, sizeof line, "  %s+0x%llx\n", name,
                      static_cast<unsigned long long>(offset));
    writeError(line, static_cast<size_t>(n));
  }
}

[[noreturn]] void onTerminate() {
  reportStack();
  // Names the exception and ends the program, as the standard handler does.
  __gnu_cxx::__verbose_terminate_handler();
  std::abort();
}

}  // namespace

void installFatalReport() {
  std::set_terminate(onTerminate);
  // The C runtime ends an aborted program with code 3, which a deployment tool could read as
  // an answer of ours; a fault ends with a code no answer uses.
  std::signal(SIGABRT, [](int) { ExitProcess(static_cast<UINT>(kCrashed)); });
}

}  // namespace app
