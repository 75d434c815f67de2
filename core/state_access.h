// Who may change the data folder and the state files in it. The program runs as administrator
// and acts on what these files hold (values it writes under HKLM, processes it ends, files it
// restores), so only Administrators and SYSTEM may change them: the folder carries a protected
// access list, an open one is taken over, and a state file someone else made is never read.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace core {

// Full control for SYSTEM and Administrators, inherited by everything inside; nothing for
// anyone else. Owned by Administrators.
inline constexpr const wchar_t* kDataFolderAccess = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// What securing the folder found and did.
struct securedFolder {
  base::Error error;                  // the folder could not be made, opened or reset
  bool tookOver = false;              // it existed open to others, and its access was reset
  std::vector<std::string> setAside;  // what was removed or kept aside: "name (reason)"
};

// Makes the folder (and missing parents) with the protected access list, or checks the one
// that exists through a handle that holds it: a link in its place is removed (a file kept
// aside) and a real folder made; a folder others may change gets Administrators as owner and
// the protected list, every link directly inside it is removed and every entry there not owned
// by Administrators or SYSTEM kept aside, never read.
securedFolder secureFolder(const std::string& folder);

// Writes what securing took over and set aside to the activity log.
void logSecured(const securedFolder& secured);

struct stateText {
  std::string text;
  base::Error error;
  bool refused = false;  // a link, or a file someone else made: not read (error says why)
  bool missing = false;  // there is no such file (error says so too)
};
// Reads a state file through a handle on the file itself. A link is not read (the next save
// replaces it); a file owned by anyone but Administrators or SYSTEM is kept aside under a new
// name, unread. Either way the activity log says so and the answer is refused.
stateText readStateFile(const std::string& path);

// Replaces a state file whole (base::writeFileAtomic), owned by Administrators.
base::Error writeStateFile(const std::string& path, std::string_view data);

}  // namespace core
