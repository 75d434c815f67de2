// The parts of the tool runner that are plain text: error lines and command lines.
#include <string>

#include "base/text.h"
#include "system/tools.h"

namespace sys {

namespace {

constexpr size_t kLineLimit = 180;

// Whether the byte continues a UTF-8 sequence (10xxxxxx), so a cut before it would split a
// character.
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string quoteArg(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they stand.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

}  // namespace

std::string firstLine(std::string_view text) {
  std::string_view line = base::trim(text);
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.empty()) return "failed";
  if (line.size() <= kLineLimit) return std::string(line);
  size_t cut = kLineLimit;
  while (cut > 0 && continuation(line[cut])) --cut;
  return std::string(line.substr(0, cut)) + "…";
}

std::string commandLine(const std::string& tool, const std::vector<std::string>& args) {
  std::string line = quoteArg(tool);
  for (const auto& arg : args) {
    line += ' ';
    line += quoteArg(arg);
  }
  return line;
}

std::string consoleCommandLine(const std::string& title, const std::string& commands) {
  return "cmd.exe /c \"title Tessarune - " + title + " & " + commands +
         " & echo. & echo Finished. & pause\"";
}

}  // namespace sys
