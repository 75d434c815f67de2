// One writer at a time on the whole PC. Every action that changes the PC or the state files
// holds this lock while it runs, whichever copy runs it: the page of any session, the command
// line of a deployment tool, a copy running as SYSTEM. It is a file in the protected data
// folder held open without sharing, so only a copy running as an administrator or SYSTEM can
// ever hold it; a named object would not do, since any account can create a name first.
//
// Taking it is re-entrant on one thread (the command line holds it for its whole run, and its
// actions take it again); another thread of the same process waits as another copy does. Right
// after taking it, every state file another copy has written since this copy last read or
// wrote it is read again, so that no copy ever saves from a stale copy of the records.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace core {

inline constexpr const char* kLockFileName = "action.lock";

// What a wait for the lock is waiting for.
enum class LockHolder { thisCopy, otherCopy };

class ActionLock {
 public:
  ActionLock() = default;
  ActionLock(ActionLock&& other) noexcept : held_(other.held_) { other.held_ = false; }
  ActionLock& operator=(ActionLock&&) = delete;
  ActionLock(const ActionLock&) = delete;
  ~ActionLock();

  bool held() const { return held_; }
  // Why it is not held: another copy (or another thread) held it past the time given (busy), or
  // the lock file could not be made.
  base::Error error;
  bool busy = false;

 private:
  friend ActionLock takeActionLock(int, const std::function<void(LockHolder)>&);
  bool held_ = false;
};

// Takes the lock, waiting up to waitMs (forever when negative). `waiting` hears once, when the
// lock is not free at first, who holds it.
ActionLock takeActionLock(int waitMs = -1, const std::function<void(LockHolder)>& waiting = {});

// A file in the data folder held open without sharing: a lock that only the program's own
// copies can take, since nobody else may open anything there. A file of that name that
// someone else made is kept aside, never trusted.
struct heldFile {
  void* handle = nullptr;  // the open file (a HANDLE) when held
  bool busy = false;       // another copy holds it
  base::Error error;       // neither held nor busy: why
};
heldFile holdDataFile(const std::string& name);

// Whether this thread holds the lock now.
bool holdsActionLock();

// A state file kept in memory, read again under the lock when another copy wrote it since.
// `path` gives its path (the data folder is chosen late), `reload` reads it again.
void watchStateFile(std::function<std::string()> path, std::function<void()> reload);
// Reads again every watched file another copy wrote since this copy last knew it. Taking the
// lock does this; a read that does not take the lock calls it first, so that it never shows
// what another copy has changed since. (Files are replaced whole, so reading one while another
// copy saves it is safe; and while this copy holds the lock, no other copy writes.)
void readChangedStateFiles();

// Remembers the file as this copy now knows it: call after writing it, or with the handle it
// was read through (a HANDLE), so that a save of another copy in between is not missed.
void noteStateFile(const std::string& path);
void noteStateFile(const std::string& path, void* readThrough);

}  // namespace core
