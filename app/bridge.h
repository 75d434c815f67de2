// The command bridge: carries a page call to its action's handler on a task of its own and
// posts the answer back into the page as window.__resolve(id,result,error).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell.h"
#include "base/action.h"

namespace app {

// Starts a task for the call and returns at once (it runs on the window thread). The answer
// goes to the page load that made the call.
void invoke(int64_t id, const std::string& name, const std::string& argsText, const PageLoad& from);

// Told when a locked action finds the action lock held and waits for it (by another action of
// this copy, or by another copy of the program), and then when it has taken the lock and
// starts. An action that finds the lock free is told nothing.
enum class LockState { waiting, waitingOtherCopy, started };
using LockWait = std::function<void(LockState)>;

// The whole of one call on the calling thread: decoding, dispatch to the handler under the
// action lock where the table asks for it, and the answer's script.
std::string answerCall(int64_t id, const std::string& name, const std::string& argsText,
                       const LockWait& wait = {});

// Runs the named action with raw arguments: the table look-up, the lock, the handler, its
// activity line, and the fault firewall.
base::Reply dispatchAction(const std::string& name, const base::RawArgs& raw,
                           const LockWait& wait = {});

struct ActionRow;
// Runs one row of the table (or answers "unknown action" when row is null). The table's
// rows go through here; tests hand it rows of their own.
base::Reply runAction(const ActionRow* row, const std::string& name, const base::RawArgs& raw,
                      const LockWait& wait = {});

// Builds window.__waiting(id), window.__waiting(id,"copy") or window.__started(id): tells the
// page that its call waits behind a running action (of another copy), or that it has now
// started, so that the page times only the run.
std::string lockWaitScript(int64_t id, LockState state);

// Builds window.__resolve(id,result,error).
std::string resolveScript(int64_t id, const base::Reply& reply);

// Writes the activity line of an action that succeeded, for the actions that have one.
void logAction(const std::string& name, const base::Json& result);

// Binds "invoke" on the window shell to this bridge. A call that is not (id, action name,
// arguments text) is answered with an error when its id can be read.
void bindInvoke(WindowShell& shell);

}  // namespace app
