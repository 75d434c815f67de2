// One running copy per user session, and no older copies left running beside it.
#pragma once

#include <string>

namespace app {

// The session's claim is a file of the data folder held open without sharing, where only the
// program's own copies can open anything: no other program can hold it first, as it could a
// named object.
std::string instanceFileName(unsigned long session);

// What a claim on the session's mutex came to.
enum class Claim {
  claimed,      // this copy holds it
  otherRaised,  // another copy holds it, and its window was raised
  otherUnseen,  // something holds it, but no window of ours showed up to raise
};

// Claims the session's instance, retrying every 250 ms for up to waitMs while another copy
// holds it. On failure looks for the other copy's window for up to raiseWaitMs and raises it.
// When the claim cannot be made at all (the data folder cannot be written), this copy runs.
Claim claimInstance(int waitMs, int raiseWaitMs);

// claimInstance, with a few seconds for the other copy's window to show. Only a copy of the
// program can hold the claim, so when no window shows (a copy still starting, or hung), a
// message box says why this copy does not start instead of it vanishing. True only when
// claimed.
bool claimSingleInstance(int waitMs);

inline constexpr const char* kBlockedText =
    "Tessarune can't start because another program is holding its start-up lock, and no "
    "Tessarune window could be found.\n\nRestart your PC, then start Tessarune again.";

// Gives up this process's claim, so another copy may start while this one still runs.
void releaseSingleInstance();

// Terminates running copies of this program that are not newer than this one and run from
// any other file than ownPath.
void closeOldInstances(const std::string& ownPath);

}  // namespace app
