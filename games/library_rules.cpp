#include "games/library_rules.h"

#include <algorithm>
#include <array>

#include "base/files.h"
#include "base/text.h"

namespace games {

namespace {

// The object's text member whose key equals `key` ignoring case (the last such key wins);
// false when such a member is not text.
bool textMember(const base::Json& object, std::string_view key, std::string& out) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!base::equalFold(it.key(), key)) continue;
    if (it->is_null()) continue;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
  }
  return true;
}

std::string slashesToBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string_view trimQuotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// One token of a libraryfolders.vdf line.
struct vdfToken {
  std::string text;
  bool quoted = false;
};

// The line's tokens: quoted strings (with \\ and \" unescaped) and bare words; nothing when a
// quote is left open. A "//" outside quotes ends the line.
std::optional<std::vector<vdfToken>> vdfTokens(std::string_view line) {
  std::vector<vdfToken> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (base::isSpace(line[i])) {
      ++i;
      continue;
    }
    if (line.compare(i, 2, "//") == 0) break;
    vdfToken token;
    if (line[i] == '"') {
      token.quoted = true;
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"'))
          ++i;
        token.text += line[i];
      }
      if (!closed) return std::nullopt;
    } else {
      while (i < line.size() && !base::isSpace(line[i]) && line[i] != '"') token.text += line[i++];
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace

std::optional<epicEntry> epicManifest(std::string_view text) {
  auto parsed = base::decode(text);
  if (!parsed.ok() || !parsed.value.is_object()) return std::nullopt;
  std::string name, location, launch;
  if (!textMember(parsed.value, "DisplayName", name) ||
      !textMember(parsed.value, "InstallLocation", location) ||
      !textMember(parsed.value, "LaunchExecutable", launch))
    return std::nullopt;
  if (location.empty() || launch.empty()) return std::nullopt;
  std::string exe = base::joinPath(location, slashesToBackslashes(launch));
  if (base::equalFold(base::baseName(exe), "FortniteLauncher.exe"))
    exe = base::joinPath(base::dirOf(exe), "FortniteClient-Win64-Shipping.exe");
  return epicEntry{name, exe};
}

acfFields parseACFText(std::string_view text) {
  acfFields fields;
  for (const std::string& raw : base::split(text, '\n')) {
    std::string_view line = base::trim(raw);
    const size_t tabs = line.find("\t\t");
    if (tabs == std::string_view::npos) continue;
    const std::string_view key = trimQuotes(line.substr(0, tabs));
    const std::string value(trimQuotes(base::trim(line.substr(tabs + 2))));
    if (key == "name") fields.name = value;
    if (key == "installdir") fields.installDir = value;
  }
  return fields;
}

std::vector<std::string> vdfLibraryPaths(std::string_view text) {
  std::vector<std::string> paths;
  for (const std::string& line : base::split(text, '\n')) {
    auto tokens = vdfTokens(line);
    if (!tokens || tokens->size() != 2) continue;
    const vdfToken& key = (*tokens)[0];
    const vdfToken& value = (*tokens)[1];
    if (!key.quoted || key.text != "path" || !value.quoted || value.text.empty()) continue;
    paths.push_back(value.text);
  }
  return paths;
}

bool installDirInsideLibrary(std::string_view installDir) {
  if (installDir.empty() || installDir.find(':') != std::string_view::npos) return false;
  if (installDir.front() == '\\' || installDir.front() == '/') return false;
  std::string elements(installDir);
  std::replace(elements.begin(), elements.end(), '/', '\\');
  // Windows drops trailing dots and spaces from an element, so ". ." and "..." climb too.
  for (const std::string& element : base::split(elements, '\\'))
    if (!element.empty() && element.find_first_not_of(". ") == std::string::npos) return false;
  return true;
}

bool notTheGame(std::string_view fileName) {
  static constexpr std::array<std::string_view, 11> kHelpers = {
      "unins",           "setup",     "crash",  "redist",        "vc_",       "dxsetup",
      "launcher_helper", "uninstall", "report", "easyanticheat", "be_service"};
  const std::string name = base::lower(fileName);
  return std::any_of(kHelpers.begin(), kHelpers.end(), [&](std::string_view helper) {
    return name.find(helper) != std::string::npos;
  });
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy match with one back-track point: the last star seen.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&](char a, char b) { return fold(a) == fold(b); };
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void sortGames(std::vector<game>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const game& a, const game& b) { return a.name < b.name; });
}

}  // namespace games
