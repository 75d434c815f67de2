// Downloading a published update and swapping it in place of the running executable.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "update/check.h"

namespace update {

// The most an update download may bring.
inline constexpr long long kDownloadLimit = 209715200;

// What an install needs from the running program: its executable's path, and a way to close
// it soon after the new version has started.
struct RunningProgram {
  std::function<base::Result<std::string>()> exePath;
  std::function<void()> closeSoon;
};

// Checks, downloads into "Tessarune.update.tmp" beside the executable, checks the size and hash
// of what is on disk, keeps the running file as "<name>.old", moves the download in its place
// and starts it with "--updated". The download is held open from its creation until the new
// version has started, letting no one else write, rename or delete it. Every failure puts the
// running file back and leaves no temporary file behind.
base::Error installUpdate(const RunningProgram& program,
                          const UpdateService& service = builtInService());

}  // namespace update
