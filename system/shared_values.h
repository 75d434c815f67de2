// Values that several backup records hold: two tweaks that set the same value, a tweak and a
// per-game option on the same exe, a tweak and the DNS switch on the same interface. Each record
// keeps the state from just before its own change, so putting one back alone undoes exactly
// that change. Putting everything back must end with the state from before the first change,
// whatever order the records are put back in.
#pragma once

#include <string>

#include "system/backups.h"

namespace sys {

// How the records under one key keep values as text of their own (Extra: a name and a text)
// rather than as saved values: the registry value each text stands for, and a state written
// back as such text. Only the records' owner knows that text; it describes its records once, as
// the program starts (a static initializer of its own), and they take part as those values.
struct textValues {
  SavedValue (*value)(const std::string& name, const std::string& text);
  std::string (*text)(const SavedValue& state);
};
bool describeTextValues(const std::string& key, textValues how);
// Whether the text values the entry keeps stand for per-user values.
bool heldAsUserText(const std::string& key, const TweakBackup& entry);

// The maps below are keyed as a copy sees its records, or as the file keeps every account's
// (system/backups.h); a per-user value is one account's, never another's of the same name.
//
// Gives every record of a registry value that several records hold the state the oldest of
// them saved (the entry with the lowest order).
void settleSharedValues(BackupMap& store);

// Removes the record under `key` once its saved state has been put back. That state is now the
// value's, so every newer record of the same value takes it over as the state from before its
// own change: otherwise a newer record would hold the removed one's change as "the original"
// and put it back later, where the user had something else or nothing at all.
void removePutBack(BackupMap& store, const std::string& key);

}  // namespace sys
