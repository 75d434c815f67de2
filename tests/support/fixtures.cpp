#include "tests/support/fixtures.h"

#include <windows.h>

#include <stdexcept>

#include "base/files.h"
#include "base/utf.h"

namespace testsupport {

std::string ownPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return base::utf8(path);
}

std::string binFolder() {
  return base::dirOf(ownPath());
}

std::string testRoot() {
  std::string name = base::baseName(ownPath());
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return "C:\\tests\\" + name;
}

std::map<std::string, std::string> testFolders() {
  const std::string root = testRoot();
  return {{"ProgramData", root + "\\ProgramData"},
          {"LOCALAPPDATA", root + "\\LocalAppData"},
          {"APPDATA", root + "\\AppData"}};
}

ScratchDir::ScratchDir(const std::string& name) : path_(testRoot() + "\\scratch\\" + name) {
  base::removeTree(path_);
  if (base::Error e = base::makeDirs(path_))
    throw std::runtime_error("scratch folder: " + e.message());
}

ScratchDir::~ScratchDir() {
  base::removeTree(path_);
}

std::string ScratchDir::file(const std::string& name) const {
  return base::joinPath(path_, name);
}

EnvOverride::EnvOverride(std::string name, const std::string& value) : name_(std::move(name)) {
  had_ = GetEnvironmentVariableW(base::utf16(name_).c_str(), nullptr, 0) != 0;
  old_ = base::getEnv(name_);
  SetEnvironmentVariableW(base::utf16(name_).c_str(), base::utf16(value).c_str());
}

EnvOverride::~EnvOverride() {
  SetEnvironmentVariableW(base::utf16(name_).c_str(), had_ ? base::utf16(old_).c_str() : nullptr);
}

void writeText(const std::string& path, const std::string& text) {
  base::makeDirs(base::dirOf(path));
  if (base::Error e = base::writeFileAtomic(path, text))
    throw std::runtime_error("write " + path + ": " + e.message());
}

std::string readText(const std::string& path) {
  auto r = base::readFile(path);
  if (!r.ok()) throw std::runtime_error("read " + path + ": " + r.error.message());
  return r.value;
}

std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(base::utf16(folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = base::utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    names.push_back(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      for (const auto& inner : filesUnder(folder + "\\" + name))
        names.push_back(name + "\\" + inner);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

}  // namespace testsupport
