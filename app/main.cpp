// Tessarune's entry point.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/page.h"
#include "core/program.h"
#include "app/command_line.h"
#include "app/fatal_report.h"
#include "app/startup.h"
#include "base/utf.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  app::installFatalReport();
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(base::utf8(argv[i]));
    LocalFree(argv);
  }
  const app::CommandLine command = app::parseCommandLine(args);
  switch (command.mode) {
    case app::CommandLine::Mode::page:
      return app::runProgram(args, core::elevated(), app::pageHtml());
    case app::CommandLine::Mode::refused:
      return app::refuseArguments();
    default:
      return app::runCommandLine(command, core::elevated());
  }
}
