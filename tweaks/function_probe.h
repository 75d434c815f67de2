// Status questions that share their tool runs. While a ProbeRound is open, a probe that needs
// the same run of a tool as another probe of the round (the same command line, or the same
// PowerShell script) waits for that run and reads its answer instead of starting the tool
// again, also when the probes ask from different threads that joined the round. Outside a
// round every probe runs its tool afresh.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "tweaks/system_names.h"

namespace tweaks {

class ProbeRound {
 public:
  // Opens the round on the calling thread.
  ProbeRound();
  ~ProbeRound();
  ProbeRound(const ProbeRound&) = delete;
  ProbeRound& operator=(const ProbeRound&) = delete;

  // Makes another thread a member of the round for as long as it lives there.
  class Member {
   public:
    explicit Member(ProbeRound& round);
    ~Member();
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

   private:
    ProbeRound* previous_;
  };

  // The answer of the run named by key: made by run() the first time, shared afterwards.
  base::Result<std::string> answer(const std::string& key,
                                   const std::function<base::Result<std::string>()>& run);

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_future<base::Result<std::string>>> runs_;
  ProbeRound* previous_;
};

// runTool for a question that only reads: shared within the calling thread's round.
base::Result<std::string> probeTool(const std::string& tool, const std::vector<std::string>& args,
                                    Output output = Output::combined);
// ps for a script that only reads: shared within the calling thread's round.
base::Result<std::string> probePs(const std::string& script);

}  // namespace tweaks
