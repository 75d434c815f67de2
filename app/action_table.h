// The action table: every page action once, with its handler and whether it takes the action
// lock. Built once at start, never changed.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/action.h"

namespace app {

enum class Lock { free, locked };

struct ActionRow {
  const char* name;
  base::Handler handler;
  Lock lock;
};

const std::vector<ActionRow>& actionTable();
const ActionRow* findAction(const std::string& name);
// The names whose handlers run without the action lock, as the table marks them.
std::set<std::string> lockFreeActions();

}  // namespace app
