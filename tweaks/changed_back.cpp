#include "tweaks/changed_back.h"

#include <algorithm>

namespace tweaks {

namespace {

bool namedInLog(const std::string& name, const std::vector<core::activity>& recent) {
  auto newest = std::find_if(recent.begin(), recent.end(),
                             [&](const core::activity& a) { return a.detail == name; });
  return newest != recent.end() && newest->action == kChangedBack;
}

}  // namespace

bool changedBack(const tweakView& v) {
  return v.available && v.backed && !v.on;
}

std::vector<std::string> changedBackNews(const std::vector<tweakView>& views,
                                         std::map<std::string, bool>& seen,
                                         const std::vector<core::activity>& recent) {
  std::vector<std::string> news;
  for (const tweakView& v : views) {
    const bool now = changedBack(v);
    auto it = seen.find(v.id);
    const bool before = it != seen.end() ? it->second : now && namedInLog(v.name, recent);
    seen[v.id] = now;
    if (now && !before) news.push_back(v.name);
  }
  return news;
}

}  // namespace tweaks
