// Shared test fixtures: this test program's own folders, scratch folders and registry keys.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The running test program's own file, and the folder it was built into (the build's bin
// folder, where the stand-ins and the program are too).
std::string ownPath();
std::string binFolder();

// C:\tests\<test program name>: the root of everything this test program writes.
std::string testRoot();
// The environment variables the test program's main points at folders of its own.
std::map<std::string, std::string> testFolders();

// Every file and folder under the folder, as paths relative to it, each folder before what it
// holds.
std::vector<std::string> filesUnder(const std::string& folder);

// A new empty folder under the test root, removed when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object, then restores the old value.
class EnvOverride {
 public:
  EnvOverride(std::string name, const std::string& value);
  ~EnvOverride();
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

// Writes a whole file, creating its folder.
void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

}  // namespace testsupport
