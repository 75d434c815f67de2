// Stands in for Windows PowerShell, for exactly the scripts the program runs with -Command:
// each known script (after the "$ProgressPreference='SilentlyContinue'; " prefix) has a
// handler below. Anything else fails the way PowerShell reports an unknown command. State in
// powershell.json: "memoryCompression" (the memory manager agent's compression switch).
#include <functional>
#include <map>

#include "standin.h"

using standin::Json;

namespace {

Json initialState() {
  return Json{{"memoryCompression", true}};
}

// PowerShell's report of a terminating error in a -Command script, and its exit code.
int cmdletError(const std::string& command, const std::string& message,
                const std::string& category) {
  standin::out(command + " : " + message +
               "\nAt line:1 char:40\n+ $ProgressPreference='SilentlyContinue'; " + command +
               " ...\n+                                        " +
               std::string(command.size(), '~') + "\n    + CategoryInfo          : " + category +
               "\n    + FullyQualifiedErrorId : " + command + "\n \n");
  return 1;
}

int setCompression(Json& state, bool on) {
  state["memoryCompression"] = on;
  standin::saveState("powershell", state);
  return 0;
}

using Script = std::function<int(Json&)>;

const std::map<std::string, Script>& scripts() {
  static const std::map<std::string, Script> table = {
      {"(get-mmagent).memorycompression",
       [](Json& state) {
         standin::out(state["memoryCompression"].get<bool>() ? "True\n" : "False\n");
         return 0;
       }},
      {"disable-mmagent -memorycompression -erroraction stop",
       [](Json& state) { return setCompression(state, false); }},
      {"enable-mmagent -memorycompression -erroraction stop",
       [](Json& state) { return setCompression(state, true); }},
  };
  return table;
}

std::string firstWord(const std::string& script) {
  std::string word = script.substr(0, script.find(' '));
  if (!word.empty() && word[0] == '(') word = word.substr(1, word.find(')') - 1);
  return word;
}

}  // namespace

int main() {
  const auto args = standin::arguments();
  std::string script;
  for (size_t i = 0; i < args.size(); ++i) {
    if (standin::same(args[i], "-Command") || standin::same(args[i], "-c")) {
      script = standin::joined(
          std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
      break;
    }
  }
  const std::string prefix = "$ProgressPreference='SilentlyContinue'; ";
  if (standin::startsWith(script, prefix)) script = script.substr(prefix.size());
  while (!script.empty() && (script.back() == ' ' || script.back() == ';')) script.pop_back();
  const std::string command = firstWord(script);
  if (standin::toldToFail("powershell", script))
    return cmdletError(command, "Access is denied.",
                       "PermissionDenied: (:) [" + command + "], UnauthorizedAccessException");
  const auto it = scripts().find(standin::lower(script));
  if (it == scripts().end())
    return cmdletError(command,
                       "The term '" + command +
                           "' is not recognized as the name of a cmdlet, function, script file, or "
                           "operable program. Check the spelling of the name, or if a path was "
                           "included, verify that the path is correct and try again.",
                       "ObjectNotFound: (" + command + ":String) [], CommandNotFoundException");
  Json state = standin::loadState("powershell", initialState());
  return it->second(state);
}
