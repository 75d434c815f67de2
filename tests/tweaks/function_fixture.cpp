#include "tests/tweaks/function_fixture.h"

#include <windows.h>

#include <map>
#include <stdexcept>

#include "base/files.h"
#include "base/utf.h"
#include "tweaks/catalogue.h"
#include "system/tools.h"
#include "tweaks/tweak_list.h"

namespace tweaktest {

namespace {

// What the function-backed tweaks leave in the registry of the test prefix.
void removeRegistryTraces() {
  // The result is ignored because the key is often not there.
  RegDeleteTreeW(HKEY_CURRENT_USER, base::utf16(kMenuClass).c_str());
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Power", 0,
                    KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"HibernateEnabled");
    RegCloseKey(key);
  }
}

// A command that only reads, per tool, so the tool writes down its first state.
const std::vector<std::string>& readCommand(const std::string& tool) {
  // Each command only asks a question, so creating the state file does not alter what a test is
  // about to look at.
  static const std::map<std::string, std::vector<std::string>> commands = {
      {"powercfg", {"/list"}},
      {"bcdedit", {"/enum", "{current}"}},
      {"manage-bde", {"-status", "C:"}},
      {"schtasks", {"/Query", "/TN", "\\Microsoft\\Windows\\Autochk\\Proxy"}},
      {"dism", {"/Online", "/Get-ReservedStorageState"}},
      {"powershell", {"-Command", "(Get-MMAgent).MemoryCompression"}},
  };
  return commands.at(tool);
}

}  // namespace

void FunctionTest::SetUp() {
  EngineTest::SetUp();
  tweaks::setTweakList(tweaks::buildCatalogue());
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = std::make_unique<testsupport::ScratchDir>(std::string("standins-") + info->name());
  where_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDINS", dir_->path());
  fail_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDIN_FAIL", "");
  removeRegistryTraces();
}

void FunctionTest::TearDown() {
  // The traces go first and the base class last; the overrides end before the folder they point to
  // is deleted.
  removeRegistryTraces();
  fail_.reset();
  where_.reset();
  dir_.reset();
  EngineTest::TearDown();
}

const tweaks::Tweak& FunctionTest::tweak(const std::string& id) {
  const tweaks::Tweak* t = tweaks::findTweak(id);
  // Throwing turns a mistyped id into a failed test instead of a null dereference.
  if (!t) throw std::runtime_error("no tweak " + id);
  return *t;
}

base::Json FunctionTest::state(const std::string& tool) {
  const std::string path = dir_->file(tool + ".json");
  if (!base::pathExists(path)) sys::runTool(tool, readCommand(tool), sys::Output::discard);
  auto decoded = base::decode(testsupport::readText(path));
  return decoded.value;
}

void FunctionTest::setState(const std::string& tool, const base::Json& state) {
  testsupport::writeText(dir_->file(tool + ".json"), state.dump(2));
}

void FunctionTest::failCommands(const std::string& commands) {
  // The old override must end first. Plain assignment would build the new one before destroying
  // the old, whose cleanup would then run after the new value was set.
  fail_.reset();
  fail_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDIN_FAIL", commands);
}

}  // namespace tweaktest
