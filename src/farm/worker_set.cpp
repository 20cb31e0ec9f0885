/*
 * Keeps the workers of one simulation on the master and drives them through the Transport. Start
 * either adopts the transport's fixed workers or starts workers on the hosts of "load". SendSeeds
 * then gives each worker two seeds drawn from the shared RanmarState, plus the simulation index.
 * Ended marks a lost worker, starts a replacement on the same host while the budget lasts, and
 * aborts when none runs. StopAll ends the rest. workers_ keeps ended entries, with their flag
 * cleared, so Running and IsRunning filter on that flag.
 */
#include "farm/worker_set.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "core/check.h"
#include "core/exit_status.h"
#include "farm/load_file.h"
#include "farm/messages.h"

namespace morvex {

WorkerSet::WorkerSet(Transport& transport, RanmarState& random, int simulation, const StartPolicy& policy)
    : transport_(transport), random_(random), simulation_(simulation), policy_(policy) {}

void WorkerSet::Start() {
  const std::vector<PeerId> fixed = transport_.FixedWorkers();
  if (fixed.empty()) {
    StartFromLoad();
    return;
  }
  // Workers of a fixed world are never replaced: the job ends with any of them.
  for (PeerId id : fixed) workers_.push_back({id, transport_.PeerName(id), true});
  std::cout << "# Total slaves started : " << fixed.size() << "\n";
  std::cout.flush();
}

void RequireLoadFile() {
  // The check only opens the file; its contents are checked by ReadLoadPairs.
  if (std::ifstream("load")) return;
  Fatal(kCannotReadStatus,
        "# ERROR, I can not open the file \"load\"\n"
        "# The master starts its workers on the hosts that \"load\", in the folder it runs in, names: one pair of a\n"
        "# host name and a number of workers per line (\"node1 4\"). Write it (\"echo $(hostname) 2 > load\"), or run\n"
        "# through tools/run.sh, which writes one for this host.\n");
}

void WorkerSet::StartFromLoad() {
  RequireLoadFile();
  std::ifstream load("load");
  // stdout is flushed before ReadLoadPairs writes its complaints to stderr, so the two streams
  // appear in order.
  std::cout.flush();
  const std::vector<LoadPair> pairs = ReadLoadPairs(load, std::cerr);
  std::cerr.flush();

  // Every pair holds fewer than kWorkerLimit workers and a start happens only
  // while the requested total stays below it.
  long long requested = 0;
  int asked = 0, started = 0;
  std::string failures;  // "host (reason)" of each pair that fell short
  for (const LoadPair& pair : pairs) {
    std::cout << "# Starting " << pair.count << " processes in " << pair.host;
    requested += pair.count;
    // A pair that pushes the running total to kWorkerLimit or beyond starts nothing. It is also
    // left out of `asked`, so the half check below compares only the pairs that were tried.
    if (requested >= kWorkerLimit) continue;  // the line stays open
    asked += pair.count;
    std::cout.flush();
    const StartedWorkers fresh = transport_.StartWorkers(pair.host, pair.count);
    // When nothing started, the transport's error goes to stderr with its trailing newlines
    // trimmed, and the open "# Starting" line ends with " --> ERROR".
    if (!fresh.ids.empty()) {
      std::cout << "\n";
    } else {
      std::string why = fresh.error;
      while (!why.empty() && why.back() == '\n') why.pop_back();
      std::cerr << "\n\t" << why << "\n";
      std::cerr.flush();
      std::cout << " --> ERROR\n";
    }
    // A partial start counts as a failure too. For example, 3 of 4 with no error text reads "3 of
    // 4 started: fewer started than asked for". Newlines are turned into spaces so each host stays
    // on one line.
    if (static_cast<int>(fresh.ids.size()) < pair.count) {
      std::string why = fresh.error.empty() ? "fewer started than asked for" : fresh.error;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      for (char& c : why)
        if (c == '\n') c = ' ';
      failures += "\n#   " + pair.host + " (line " + std::to_string(pair.line) + " of \"load\"): " +
                  std::to_string(fresh.ids.size()) + " of " + std::to_string(pair.count) + " started: " + why;
    }
    for (PeerId id : fresh.ids) workers_.push_back({id, pair.host, true});
    started += static_cast<int>(fresh.ids.size());
  }
  std::cout << "# Total slaves started : " << started << "\n";
  std::cout.flush();
  // With no worker at all, the run aborts before the half check.
  if (started <= 0) transport_.Abort(kNoWorkerStartedStatus);
  // A run on a fraction of its farm takes that much longer, unasked.
  if (2 * started < asked) {
    std::cerr << "# " << (policy_.acceptFewer ? "Warning" : "Error") << ": WorkerSet::Start, only " << started
              << " of the " << asked << " workers asked for in \"load\" started:" << failures << "\n";
    if (!policy_.acceptFewer) {
      std::cerr << "# Mend the hosts of \"load\" (or leave out those that cannot start workers), or write "
                   "AcceptFewerWorkers On in the input to run on fewer than half of them.\n";
      std::cerr.flush();
      transport_.Abort(kTooFewWorkersStatus);
    }
  } else if (!failures.empty()) {
    std::cerr << "# Warning: WorkerSet::Start, " << started << " of the " << asked
              << " workers asked for in \"load\" started:" << failures << "\n";
  }
  std::cerr.flush();
  // The budget is shared by the whole simulation. With 5 workers started it is 2 × 5 = 10
  // replacements, which any one host may use up.
  replacementsLeft_ = kReplacementsPerWorker * static_cast<int>(workers_.size());
}

void WorkerSet::SendSeeds() {
  for (const Worker& w : workers_) SendSeedsTo(w.id);
}

void WorkerSet::SendSeedsTo(PeerId worker) {
  // Each worker consumes two draws from the shared random_, so the seeds depend on the order of
  // workers_. Each draw is scaled by 30000 and truncated.
  const int seed1 = static_cast<int>(30000.0 * Uniform(random_));
  const int seed2 = static_cast<int>(30000.0 * Uniform(random_));
  // The seeds are packed into the message BeginMessage opens, and that message is sent; Send must
  // follow the packing.
  PackSeeds(transport_.BeginMessage(), seed1, seed2, simulation_);
  transport_.Send(worker, TAG_SEEDS);
}

bool WorkerSet::IsRunning(PeerId worker) const {
  for (const Worker& w : workers_)
    if (w.id == worker && w.running) return true;
  return false;
}

std::vector<PeerId> WorkerSet::Running() const {
  std::vector<PeerId> ids;
  for (const Worker& w : workers_)
    if (w.running) ids.push_back(w.id);
  return ids;
}

// Only a running member of this set yields a host. An unknown peer, or a second end notice for the
// same worker, leaves host empty and returns silently.
void WorkerSet::Ended(PeerId worker) {
  std::string host;
  for (Worker& w : workers_) {
    if (w.id == worker && w.running) {
      w.running = false;
      host = w.host;
    }
  }
  if (host.empty()) return;

  std::string replacement;
  // The budget drops even when the start fails, so a host that cannot start workers still uses it
  // up.
  if (replacementsLeft_ > 0) {
    --replacementsLeft_;
    const StartedWorkers fresh = transport_.StartWorkers(host, 1);
    if (fresh.ids.size() == 1) {
      // The replacement goes to the end of the start order. It gets its seeds here because it
      // joins after SendSeeds.
      workers_.push_back({fresh.ids[0], host, true});
      SendSeedsTo(fresh.ids[0]);
      replacement = "replacement " + transport_.PeerName(fresh.ids[0]) + " started there";
    } else {
      std::string why = fresh.error;
      for (char& c : why)
        if (c == '\n') c = ' ';
      replacement = "no replacement could start there (" + why + ")";
    }
  } else {
    replacement = "no replacement, this simulation has started all it may";
  }
  // stdout is flushed before the report goes to stderr, so the two streams do not interleave out
  // of order.
  std::cout.flush();
  std::cerr << "# Lost worker " << transport_.PeerName(worker) << " on host " << host
            << ": its ion will be simulated again; " << replacement << ".\n";
  std::cerr.flush();

  // This is checked after the replacement attempt, so the run aborts only when no worker is left
  // running at all.
  if (Running().empty()) {
    std::fprintf(stderr,
                 "# Error: every worker of this simulation has ended and none could be started in its place. "
                 "Their messages are in %s; mend what they report (often a missing table folder "
                 "or input file, or a host that went down) and run again.\n",
                 transport_.WorkerLog().c_str());
    transport_.Abort(kNoWorkerLeftStatus);
  }
}

void WorkerSet::StopAll() {
  // The running ids are taken before the flags are cleared. Afterwards Running is empty and
  // IsRunning is false for every id.
  const std::vector<PeerId> running = Running();
  transport_.Stop(running);
  for (Worker& w : workers_) w.running = false;
}

}  // namespace morvex
