// The workers of one simulation on the master: started on the hosts of
// "load", given their seeds, watched, replaced on their host when one ends,
// and stopped at the end, stopped (SIGSTOP) ones included.
#pragma once

#include <string>
#include <vector>

#include "core/exit_status.h"
#include "core/ranmar.h"
#include "farm/transport.h"

namespace morvex {

// Replacements a simulation may start, per worker started from "load".
constexpr int kReplacementsPerWorker = 2;

// What a start from "load" settles for.
struct StartPolicy {
  bool acceptFewer = false;  // go on when fewer than half of the workers asked for start
};

// Ends the run (300) when the file "load" cannot be read, saying what it holds
// and how to make it: a master that starts its workers from it checks before
// the tables are made, not after.
void RequireLoadFile();

class WorkerSet {
 public:
  // `random` draws the seeds; `simulation` is the 0-based index the workers run.
  WorkerSet(Transport& transport, RanmarState& random, int simulation, const StartPolicy& policy = {});

  // Takes the transport's fixed workers, or else reads "load" and starts its
  // workers, each watched for its end. Ends the process when "load" cannot
  // be opened (300), no worker started (-1), or fewer than half of those
  // asked for started and the policy does not accept it (-4).
  void Start();

  // Sends every worker its two seeds and the simulation index.
  void SendSeeds();

  // True for a worker of this simulation that has not ended.
  bool IsRunning(PeerId worker) const;

  // A watched peer has ended. A worker of this simulation is reported in one
  // line and replaced on its host with fresh seeds while replacements are
  // left; when none runs any more the process ends (kNoWorkerLeftStatus).
  // Other peers (workers of an earlier simulation) are ignored.
  void Ended(PeerId worker);

  // Stops every worker still running, also one that is stopped (SIGSTOP).
  void StopAll();

  // The running workers, in start order.
  std::vector<PeerId> Running() const;

 private:
  struct Worker {
    PeerId id = 0;
    std::string host;
    bool running = true;
  };

  void StartFromLoad();
  void SendSeedsTo(PeerId worker);

  Transport& transport_;
  RanmarState& random_;
  int simulation_;
  StartPolicy policy_;
  std::vector<Worker> workers_;
  int replacementsLeft_ = 0;
};

}  // namespace morvex
