// The update actions of the page, and the start-up clean-up whose result two of them read.
#pragma once

#include "base/action.h"
#include "update/check.h"
#include "update/cleanup.h"
#include "update/install.h"

namespace update {

struct startupReport {
  cleanupResult cleanup;
  updateInfo update;
  std::string updateErr;  // left out of the JSON when empty
};

template <class BasicJsonType>
inline void to_json(BasicJsonType& j, const startupReport& report) {
  j = BasicJsonType::object();
  j["cleanup"] = report.cleanup;
  j["update"] = report.update;
  if (!report.updateErr.empty()) j["updateErr"] = report.updateErr;
}

// Says that the start-up clean-up will run: from here on its report waits for it.
void expectStartupCleanup();
// Starts the start-up clean-up task; its result is stored and the finished signal set when it
// ends. Called once per process.
void startStartupCleanup(CleanupContext context);

base::Reply actionCheckUpdate(const base::RawArgs& raw);
base::Reply actionInstallUpdate(const base::RawArgs& raw, const RunningProgram& program);
// Waits for the start-up clean-up, then checks for an update; never an error.
base::Reply actionStartupCheck(const base::RawArgs& raw);
// The start-up clean-up result: once the clean-up is due, what it found when it has ended;
// before, the empty record.
base::Reply actionCleanupReport(const base::RawArgs& raw);

}  // namespace update
