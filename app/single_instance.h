// One running copy per user session, and no older copies left running beside it.
#pragma once

#include <string>

namespace app {

inline constexpr const wchar_t* kInstanceMutex = L"Local\\TessaruneOptimizerSingleInstance";
// One copy per PC for the windowless modes, whatever session a copy runs in.
inline constexpr const wchar_t* kMachineMutex = L"Global\\TessaruneOptimizerRunning";

// What a claim on the session's mutex came to.
enum class Claim {
  claimed,      // this copy holds it
  otherRaised,  // another copy holds it, and its window was raised
  otherUnseen,  // something holds it, but no window of ours showed up to raise
};

// Claims the session's mutex, retrying every 250 ms for up to waitMs while another copy holds
// it. On failure looks for the other copy's window for up to raiseWaitMs and raises it.
Claim claimInstance(int waitMs, int raiseWaitMs);

// claimInstance, with a few seconds for the other copy's window to show. Any program in the
// session can create the mutex first, so when no window shows, a message box says why this
// copy does not start instead of it vanishing. True only when claimed.
bool claimSingleInstance(int waitMs);

inline constexpr const char* kBlockedText =
    "Tessarune can't start because another program is holding its start-up lock, and no "
    "Tessarune window could be found.\n\nRestart your PC, then start Tessarune again.";

// Marks, for every session of the PC, that a copy of the program runs, for as long as this
// process lives. False when another copy (or anything else) holds the mark already.
bool claimMachineMark();

// Whether a copy of the program runs its window in this session or holds the machine's mark;
// the windowless modes then leave the PC alone. Claims the mark when free.
bool otherCopyRunning();

// Gives up this process's claim, so another copy may start while this one still runs.
void releaseSingleInstance();

// Terminates running copies of this program that are not newer than this one and run from
// any other file than ownPath.
void closeOldInstances(const std::string& ownPath);

}  // namespace app
