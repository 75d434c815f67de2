#include "tweaks/scope.h"

#include <algorithm>
#include <utility>

namespace tweaks {

namespace {

bool hasWord(const std::string& text, const std::string& word) {
  size_t at = 0;
  while ((at = text.find(word, at)) != std::string::npos) {
    const size_t end = at + word.size();
    if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) return true;
    at = end;
  }
  return false;
}

std::string familyOf(unsigned build) {
  if (build == 0) return "Windows";
  return build >= kWindows11 ? "Windows 11" : "Windows 10";
}

const char* editionName(edition ed) {
  switch (ed) {
    case edition::home:
      return "Home";
    case edition::pro:
      return "Pro";
    case edition::enterprise:
      return "Enterprise";
    case edition::education:
      return "Education";
    case edition::unknown:
      break;
  }
  return "";
}

// The release a minimum build stands for, as people know it.
std::string buildName(unsigned build) {
  static const std::pair<unsigned, const char*> names[] = {
      {kWindows11, "Windows 11"},
      {22621, "Windows 11 22H2"},
      {22631, "Windows 11 23H2"},
      {kWindows11_24H2, "Windows 11 24H2"},
  };
  for (const auto& [number, name] : names)
    if (number == build) return name;
  return familyOf(build) + " build " + std::to_string(build);
}

}  // namespace

edition editionFrom(const std::string& editionId, const std::string& productName) {
  if (!editionId.empty()) {
    static const std::pair<const char*, edition> ids[] = {
        {"Core", edition::home},
        {"CoreN", edition::home},
        {"CoreSingleLanguage", edition::home},
        {"CoreCountrySpecific", edition::home},
        {"Professional", edition::pro},
        {"ProfessionalN", edition::pro},
        {"ProfessionalWorkstation", edition::pro},
        {"ProfessionalWorkstationN", edition::pro},
        {"Enterprise", edition::enterprise},
        {"EnterpriseN", edition::enterprise},
        {"EnterpriseS", edition::enterprise},
        {"EnterpriseSN", edition::enterprise},
        {"Education", edition::education},
        {"EducationN", edition::education},
    };
    for (const auto& [id, ed] : ids)
      if (editionId == id) return ed;
    return edition::unknown;
  }
  if (hasWord(productName, "Server") || hasWord(productName, "IoT")) return edition::unknown;
  if (hasWord(productName, "Pro") && hasWord(productName, "Education")) return edition::unknown;
  if (hasWord(productName, "Home")) return edition::home;
  if (hasWord(productName, "Enterprise")) return edition::enterprise;
  if (hasWord(productName, "Education")) return edition::education;
  if (hasWord(productName, "Pro")) return edition::pro;
  return edition::unknown;
}

std::string releaseName(const windowsRelease& release) {
  if (release.ed == edition::unknown || release.build == 0) return "";
  return familyOf(release.build) + " " + editionName(release.ed);
}

scopeNote scopeOn(const tweakScope& scope, const windowsRelease& release) {
  scopeNote note;
  note.limits = scope.limits;
  if (scope.minBuild != 0 && release.build != 0 && release.build < scope.minBuild) {
    note.noEffect = "Needs " + buildName(scope.minBuild) + " or later";
    return note;
  }
  const bool outside =
      !scope.editions.empty() && release.ed != edition::unknown &&
      std::find(scope.editions.begin(), scope.editions.end(), release.ed) == scope.editions.end();
  if (!outside) return note;
  const std::string name =
      release.build != 0 ? releaseName(release) : familyOf(0) + " " + editionName(release.ed);
  if (scope.partOutside.empty())
    note.noEffect = "No effect on " + name;
  else
    note.limits = "On " + name + ", " + scope.partOutside;
  return note;
}

}  // namespace tweaks
