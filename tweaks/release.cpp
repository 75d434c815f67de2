#include "tweaks/release.h"

#include "tweaks/system_names.h"

namespace tweaks {

namespace {
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string currentVersionText(const char* name) {
  return textOf(readValue("HKLM", kCurrentVersion, name));
}
}  // namespace

unsigned buildFrom(const std::string& text) {
  if (text.empty() || text.size() > 6) return 0;
  unsigned build = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    build = build * 10 + static_cast<unsigned>(c - '0');
  }
  return build;
}

windowsRelease currentRelease() {
  windowsRelease release;
  release.ed = editionFrom(currentVersionText("EditionID"), currentVersionText("ProductName"));
  release.build = buildFrom(currentVersionText("CurrentBuildNumber"));
  if (release.build == 0) release.build = buildFrom(currentVersionText("CurrentBuild"));
  return release;
}

}  // namespace tweaks
