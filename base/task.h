// Work started on a thread of its own that nobody waits for.
//
// Always start such work here, never with std::thread(...).detach(): with this toolchain a
// detached std::thread is winpthreads' pthread_create followed by pthread_detach, which races
// when threads are started and end at the same time. Started from several threads at once,
// a new thread was seen running with another thread's arguments, crashing on a null state, or
// never running at all, and pthread_detach failing with "No such process". A Win32 thread
// that owns its function has no such bookkeeping.
#pragma once

#include <functional>

#include "base/error.h"

namespace base {

// Runs fn on a new thread. A fault that escapes fn ends there, never the program. The error
// is Windows' reason when no thread could be made; fn is then dropped without running.
Error startTask(std::function<void()> fn);

}  // namespace base
