// Registry fixtures for the tweak tests: a key of the test's own that is removed afterwards,
// raw access that bypasses the code under test, and a guard that puts real values back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/registry.h"

namespace tweaktest {

// HKCU\Software\TessaruneTests\<name> (or the same under HKLM), removed before and after.
class TestKey {
 public:
  explicit TestKey(const std::string& name, const std::string& root = "HKCU");
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  const std::string& root() const { return root_; }
  const std::string& path() const { return path_; }
  std::string sub(const std::string& child) const { return path_ + "\\" + child; }

 private:
  std::string root_;
  std::string path_;
};

struct RawValue {
  bool found = false;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// Straight Win32 reads and writes, so the tests see what is really stored.
RawValue rawRead(const std::string& root, const std::string& path, const std::string& name);
void rawWrite(const std::string& root, const std::string& path, const std::string& name,
              uint32_t type, const std::vector<uint8_t>& data);
void rawWriteText(const std::string& root, const std::string& path, const std::string& name,
                  uint32_t type, const std::string& text);
void rawWriteDword(const std::string& root, const std::string& path, const std::string& name,
                   uint32_t number);
bool rawKeyExists(const std::string& root, const std::string& path);
void rawDeleteValue(const std::string& root, const std::string& path, const std::string& name);
void rawDeleteTree(const std::string& root, const std::string& path);
std::string rawText(const RawValue& v);
uint32_t rawDword(const RawValue& v);

// Saves the given locations on creation and puts each back when it goes, for tests that must
// touch real Windows locations; keys listed in `created` are removed when they did not exist.
class RestoreGuard {
 public:
  RestoreGuard(std::vector<sys::RegChange> locations, std::vector<sys::RegChange> keys = {});
  ~RestoreGuard();
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

 private:
  std::vector<sys::SavedValue> saved_;
  std::vector<sys::RegChange> newKeys_;
};

}  // namespace tweaktest
