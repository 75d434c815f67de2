#include "boost/session_rules.h"

#include <algorithm>

#include "base/text.h"

namespace boost {

void to_json(base::Json& j, const boostSession& s) {
  j = base::Json::object();
  j["active"] = s.active;
  j["started"] = s.started;
  j["auto"] = s.Auto;
  if (!s.game.empty()) j["game"] = s.game;
  j["services"] = s.services;
  j["svcNames"] = s.svcNames;
  j["paused"] = s.paused;
  j["closed"] = s.closed;
  j["apps"] = s.apps;
  j["mode"] = s.mode;
  j["blocked"] = s.blocked;
  j["names"] = s.names;
  j["dirs"] = s.dirs;
}

base::Error decodeInto(const base::Json& raw, boostSession& s) {
  if (raw.is_null()) return {};
  if (!raw.is_object()) return base::typeMismatch("an object", raw);
  base::Error e;
  auto field = [&](const char* key, auto& target) {
    if (!e) e = base::decodeField(raw, key, target);
  };
  field("active", s.active);
  field("started", s.started);
  field("auto", s.Auto);
  field("game", s.game);
  field("services", s.services);
  field("svcNames", s.svcNames);
  field("paused", s.paused);
  field("closed", s.closed);
  field("apps", s.apps);
  field("mode", s.mode);
  field("blocked", s.blocked);
  field("names", s.names);
  field("dirs", s.dirs);
  return e;
}

void to_json(base::Json& j, const boostStatusView& v) {
  j = base::Json::object();
  j["session"] = v.session;
  j["mode"] = v.mode;
  j["auto"] = v.Auto;
}

boostSession newSession(const std::string& now, bool isAuto, const std::string& game) {
  boostSession s;
  s.active = true;
  s.started = now;
  s.Auto = isAuto;
  s.game = game;
  s.services.emplace();
  s.paused.emplace();
  s.closed.emplace();
  s.apps.emplace();
  s.mode = "close";
  return s;
}

void addOnceFold(optionalList& list, const std::string& text) {
  if (list)
    for (const std::string& have : *list)
      if (base::equalFold(have, text)) return;
  if (!list) list.emplace();
  list->push_back(text);
}

void addOnce(optionalList& list, const std::string& text) {
  if (list && std::find(list->begin(), list->end(), text) != list->end()) return;
  if (!list) list.emplace();
  list->push_back(text);
}

namespace {

// The root as a clean folder path: no doubled or closing backslashes.
std::string cleanRoot(const std::string& root) {
  std::string clean;
  for (char c : root)
    if (c != '\\' || clean.empty() || clean.back() != '\\') clean.push_back(c);
  while (clean.size() > 1 && clean.back() == '\\') clean.pop_back();
  return clean;
}

}  // namespace

std::string installDirUnder(const std::string& fullPath, const std::vector<std::string>& roots) {
  const size_t cut = fullPath.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : fullPath.substr(0, cut);
  const std::string lowFolder = base::lower(folder);
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const std::string prefix = base::lower(cleanRoot(root)) + "\\";
    if (!lowFolder.starts_with(prefix)) continue;
    const std::string rest = folder.substr(prefix.size());
    const size_t first = rest.find('\\');
    const std::string head = rest.substr(0, first);
    if (head.empty()) return "";
    const std::string top = folder.substr(0, prefix.size()) + head;
    if (first == std::string::npos) return top;
    const std::string tail = rest.substr(first + 1);
    const std::string second = tail.substr(0, tail.find('\\'));
    for (const char* deeper : {"Programs", "Microsoft", "Common Files", "Packages", "WindowsApps"})
      if (base::equalFold(head, deeper)) return top + "\\" + second;
    return top;
  }
  return folder;
}

namespace {

// C:, C:\ or \\server\share (with or without closing backslashes).
bool isRoot(std::string dir) {
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (dir.size() <= 2) return dir.size() < 2 || dir[1] == ':';
  if (!dir.starts_with("\\\\")) return false;
  const size_t share = dir.find('\\', 2);
  return share == std::string::npos || dir.find('\\', share + 1) == std::string::npos;
}

}  // namespace

bool isSharedFolder(const std::string& dir, const std::vector<std::string>& shared) {
  if (isRoot(dir)) return true;
  const std::string low = base::lower(cleanRoot(dir));
  for (const std::string& folder : shared) {
    if (folder.empty()) continue;
    const std::string other = base::lower(cleanRoot(folder));
    if (other == low || other.starts_with(low + "\\")) return true;
  }
  return false;
}

void rememberClosedIn(boostSession& s, const std::string& base, const std::string& installDir) {
  addOnceFold(s.names, base);
  if (!installDir.empty()) addOnceFold(s.dirs, installDir);
}

std::string boostLogDetail(const boostSession& s, int services, int apps, bool isAuto,
                           const std::string& game) {
  std::string detail = base::strf("%d services stopped, %d apps %s", services, apps,
                                  s.mode == "close" ? "closed" : "paused");
  if (isAuto && !game.empty()) detail += " (auto, " + game + " started)";
  if (s.apps && !s.apps->empty()) detail += ". Closed: " + base::join(*s.apps, ", ");
  if (s.svcNames && !s.svcNames->empty()) detail += ". Stopped: " + base::join(*s.svcNames, ", ");
  return detail;
}

}  // namespace boost
