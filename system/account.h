// The account whose per-user values the program reads and writes. Per-user values (root "HKCU")
// belong to one account: a record of them names that account by its SID, and a copy of the
// program acts only on its own account's records and the machine-wide ones.
#pragma once

#include <string>

namespace sys {

// The SID (as text, "S-1-5-21-…") of the account per-user values are read from and written
// to: the running token's own, unless the program acts for another (actForAccount). Empty when
// the token cannot be read.
std::string userAccount();

// Whether the program runs as LocalSystem (a deployment tool's agent, a scheduled task).
bool runsAsSystem();

// Whether per-user values of the account go through HKEY_CURRENT_USER (the running token's
// own) or through HKEY_USERS\<SID>.
bool isTokenAccount(const std::string& sid);

// The account's name as Windows shows it ("PC\Sam"), or empty when no account of that SID
// exists on the PC any more (or the SID is not one).
std::string accountName(const std::string& sid);

// The account's name, or, for a SID no account of the PC has any more, says so with the SID.
std::string accountNameOrGone(const std::string& sid);

// Acts for the account of the given SID from now on: its per-user values are reached through
// HKEY_USERS\<sid> and its records are the ones the program sees (a run as SYSTEM goes through
// every account's; tests stand accounts of their own in). Empty goes back to the token's own.
void actForAccount(const std::string& sid);

}  // namespace sys
