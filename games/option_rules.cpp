#include "games/option_rules.h"

#include <vector>

#include "base/text.h"

namespace games {

namespace {

std::vector<std::string> flagsOf(std::string_view text) {
  std::vector<std::string> flags;
  for (const std::string& piece : base::split(text, ' '))
    if (std::string_view t = base::trim(piece); !t.empty()) flags.emplace_back(t);
  return flags;
}

bool isOurs(std::string_view flag) {
  return base::equalFold(flag, kNoFsoFlag);
}

}  // namespace

bool hasNoFsoFlag(std::string_view text) {
  for (const std::string& flag : flagsOf(text))
    if (isOurs(flag)) return true;
  return false;
}

std::string withNoFsoFlag(std::string_view text) {
  if (hasNoFsoFlag(text)) return std::string(text);
  std::vector<std::string> flags = flagsOf(text);
  if (flags.empty()) flags.push_back("~");
  flags.emplace_back(kNoFsoFlag);
  return base::join(flags, " ");
}

std::string withoutNoFsoFlag(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& flag : flagsOf(text))
    if (!isOurs(flag)) kept.push_back(std::move(flag));
  if (kept.empty() || (kept.size() == 1 && kept[0] == "~")) return "";
  return base::join(kept, " ");
}

}  // namespace games
