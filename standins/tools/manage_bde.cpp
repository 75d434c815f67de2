// Stands in for manage-bde: the BitLocker status of a volume and suspending its protectors
// for a number of restarts (-status, -protectors -disable/-enable). Volumes live in
// manage-bde.json as {"C:": {"encrypted": bool, "rebootsLeft": n}}, where rebootsLeft is
// -1 while protection is on, 0 while it is off, and N while it is suspended for N restarts.
#include "standin.h"

using standin::Json;

namespace {

const char* const kBanner =
    "BitLocker Drive Encryption: Configuration Tool version 10.0.22621\n"
    "Copyright (C) 2013 Microsoft Corporation. All rights reserved.\n\n";

Json initialState() {
  return Json{{"C:", {{"encrypted", false}, {"rebootsLeft", 0}}}};
}

int fail(const std::string& code, const std::string& text) {
  standin::out(std::string(kBanner) + "ERROR: An error occurred (code " + code + "):\n" + text +
               "\n");
  return 1;
}

std::string volumeName(const std::string& arg) {
  std::string name = standin::lower(arg);
  if (!name.empty()) name[0] = static_cast<char>(toupper(name[0]));
  return name;
}

std::string field(const std::string& name, const std::string& value) {
  std::string line = "    " + name + ":";
  line.resize(26, ' ');
  return line + value + "\n";
}

int status(const Json& state, const std::string& volume) {
  if (!state.contains(volume)) return fail("0x80070057", "The parameter is incorrect.");
  const Json& v = state[volume];
  const bool encrypted = v["encrypted"];
  const int reboots = v["rebootsLeft"];
  std::string protection = reboots < 0 ? "Protection On" : "Protection Off";
  if (reboots > 0) protection += " (" + std::to_string(reboots) + " reboots left)";
  std::string text = std::string(kBanner) + "Volume " + volume + " [OS]\n[OS Volume]\n\n";
  text += field("Size", "475.83 GB");
  text += field("BitLocker Version", encrypted ? "2.0" : "None");
  text += field("Conversion Status", encrypted ? "Fully Encrypted" : "Fully Decrypted");
  text += field("Percentage Encrypted", encrypted ? "100.0%" : "0.0%");
  text += field("Encryption Method", encrypted ? "XTS-AES 128" : "None");
  text += field("Protection Status", protection);
  text += field("Lock Status", "Unlocked");
  text += field("Identification Field", encrypted ? "Unknown" : "None");
  text += encrypted ? field("Key Protectors", "") + "        TPM\n        Numerical Password\n"
                    : field("Key Protectors", "None Found");
  standin::out(text + "\n");
  return 0;
}

int protectors(Json& state, const std::vector<std::string>& args) {
  if (args.size() < 3) return fail("0x80070057", "The parameter is incorrect.");
  const std::string volume = volumeName(args[2]);
  if (!state.contains(volume)) return fail("0x80070057", "The parameter is incorrect.");
  Json& v = state[volume];
  if (!v["encrypted"].get<bool>())
    return fail("0x80310001",
                "BitLocker Drive Encryption is not enabled on this drive. Turn on BitLocker.");
  const std::string verb = standin::lower(args[1]);
  if (verb == "-disable") {
    int reboots = 1;
    for (size_t i = 3; i + 1 < args.size(); ++i)
      if (standin::same(args[i], "-RebootCount") || standin::same(args[i], "-rc"))
        reboots = std::stoi(args[i + 1]);
    v["rebootsLeft"] = reboots;
    standin::saveState("manage-bde", state);
    standin::out(std::string(kBanner) + "Key protectors are disabled for volume " + volume + ".\n");
    return 0;
  }
  if (verb == "-enable") {
    v["rebootsLeft"] = -1;
    standin::saveState("manage-bde", state);
    standin::out(std::string(kBanner) + "Key protectors are enabled for volume " + volume + ".\n");
    return 0;
  }
  return fail("0x80070057", "The parameter is incorrect.");
}

}  // namespace

int main() {
  const auto args = standin::arguments();
  if (standin::toldToFail("manage-bde", standin::joined(args)))
    return fail("0x80070005", "Access is denied.");
  Json state = standin::loadState("manage-bde", initialState());
  try {
    if (args.size() == 2 && standin::same(args[0], "-status"))
      return status(state, volumeName(args[1]));
    if (!args.empty() && standin::same(args[0], "-protectors")) return protectors(state, args);
  } catch (const std::exception&) {
    return fail("0x8000ffff", "Catastrophic failure");
  }
  return fail("0x80070057", "The parameter is incorrect.");
}
