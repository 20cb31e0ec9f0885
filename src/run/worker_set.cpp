/*
 * Starts the worker tasks of one simulation through PVM on the hosts that the "load" file lists,
 * and keeps each worker's task id, host and running flag. StartFromLoad runs first: it registers
 * every started worker, asks PVM to report its exit with TAG_WORKER_EXIT, and sets the replacement
 * budget from how many started. SendSeeds then gives each worker two random seeds and the
 * simulation number. When an exit is reported, Ended starts one replacement on the same host while
 * the budget lasts and ends the process once none runs. StopAll ends the rest.
 */
#include "run/worker_set.h"

#include <pvm3.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "run/load_file.h"
#include "run/messages.h"
#include "run/pvm_calls.h"
#include "run/pvm_daemon.h"

namespace morvex {

namespace {

// Why a spawn started nothing, in PVM's terms.
std::string SpawnErrorText(int code, const std::string& program) {
  switch (code) {
    case PvmOutOfRes: return "Out of resources";
    case PvmSysErr: return "pvmd not responding";
    case PvmNoMem: return "Not enough memory on host";
    case PvmNoFile: return "Specified executable cannot be found:\n" + program;
    case PvmNoHost: return "Unknown host";
    case PvmBadParam: return "Invalid argument";
    default: return "Error " + std::to_string(code);
  }
}

std::string PvmLogFile() {
  const char* tmp = std::getenv("PVM_TMP");
  // PVM_TMP is used when set and non-empty, else /tmp; for uid 1000 and no PVM_TMP this gives
  // /tmp/pvml.1000.
  return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pvml." + std::to_string(getuid());
}

}  // namespace

WorkerSet::WorkerSet(WorkerProgram program, RanmarState& random, int simulation)
    : program_(std::move(program)), random_(random), simulation_(simulation) {}

void WorkerSet::StartFromLoad() {
  std::ifstream load("load");
  if (!load) {
    std::cout.flush();
    std::fprintf(stderr, "# ERROR, I can not open the file \"load\"\n");
    // Nothing has been started yet, so the process ends without calling pvm_exit.
    std::exit(300);
  }
  std::cout.flush();
  const std::vector<LoadPair> pairs = ReadLoadPairs(load, std::cerr);
  std::cerr.flush();

  // Every pair holds fewer than kWorkerLimit workers and a spawn happens only
  // while the requested total stays below it, so the table never overflows.
  int table[kWorkerLimit];
  long long requested = 0;
  int started = 0;
  for (const LoadPair& pair : pairs) {
    std::cout << "# Starting " << pair.count << " processes in " << pair.host;
    requested += pair.count;
    // The sum only grows, so once it reaches the limit this pair and every later one are skipped
    // and no newline ends their "Starting" text. For example, with pairs of 3 and 4 workers the
    // sum is 3 and then 7.
    if (requested >= kWorkerLimit) continue;  // the line stays open
    std::cout.flush();
    EnsurePvmDaemon();
    int n = Spawn(pair.host, pair.count, table + started);
    if (n > 0) {
      std::cout << "\n";
    } else {
      // A negative return is itself the error; with none started, the code reported in the first
      // slot of this pair is used instead.
      std::cerr << "\n\t" << SpawnErrorText(n < 0 ? n : table[started], program_.path);
      std::cerr.flush();
      std::cout << " --> ERROR\n";
      n = 0;
    }
    // Only positive entries become workers, yet started still moves past all n slots.
    for (int i = 0; i < n; ++i)
      if (table[started + i] > 0) Add(table[started + i], pair.host);
    started += n;
  }
  std::cout << "# Total slaves started : " << started << "\n";
  std::cout.flush();
  if (started <= 0) {
    pvm_exit();
    std::exit(-1);
  }
  // The budget is shared by the whole set: each worker started adds kReplacementsPerWorker
  // replacements that any host may use.
  replacementsLeft_ = kReplacementsPerWorker * static_cast<int>(workers_.size());
}

int WorkerSet::Spawn(const std::string& host, int count, int* tids) {
  std::vector<char*> args;
  // pvm_spawn takes non-const C strings, and the argument vector must end with a null pointer.
  for (const std::string& a : program_.arguments) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return pvm_spawn(const_cast<char*>(program_.path.c_str()), args.data(), PvmTaskHost,
                   const_cast<char*>(host.c_str()), count, tids);
}

void WorkerSet::Add(int tid, const std::string& host) {
  workers_.push_back({tid, host, true});
  WatchTask(tid, TAG_WORKER_EXIT);
}

void WorkerSet::SendSeeds() {
  for (const Worker& w : workers_) SendSeedsTo(w.tid);
}

void WorkerSet::SendSeedsTo(int tid) {
  PvmBuffer buffer;
  // Each seed is a draw from Uniform scaled by 30000 and truncated to int. Drawing from the shared
  // random state means each worker receives its own pair.
  const int seed1 = static_cast<int>(30000.0 * Uniform(random_));
  const int seed2 = static_cast<int>(30000.0 * Uniform(random_));
  pvm_initsend(PvmDataDefault);
  PackSeeds(buffer, seed1, seed2, simulation_);
  Send(tid, TAG_SEEDS);
}

bool WorkerSet::IsRunning(int tid) const {
  for (const Worker& w : workers_)
    if (w.tid == tid && w.running) return true;
  return false;
}

std::vector<int> WorkerSet::Running() const {
  std::vector<int> tids;
  for (const Worker& w : workers_)
    if (w.running) tids.push_back(w.tid);
  return tids;
}

void WorkerSet::Ended(int tid) {
  std::string host;
  for (Worker& w : workers_) {
    // An unknown tid or one already marked ended leaves host empty, so a repeated exit report is
    // ignored.
    if (w.tid == tid && w.running) {
      w.running = false;
      host = w.host;
    }
  }
  if (host.empty()) return;

  std::string replacement;
  if (replacementsLeft_ > 0) {
    --replacementsLeft_;
    int fresh = 0;
    const int n = Spawn(host, 1, &fresh);
    if (n == 1 && fresh > 0) {
      Add(fresh, host);
      // The replacement starts after SendSeeds has run, so it is sent its seeds here.
      SendSeedsTo(fresh);
      replacement = "replacement " + TaskName(fresh) + " started there";
    } else {
      std::string why = SpawnErrorText(n < 0 ? n : fresh, program_.path);
      // The text for a missing executable contains a newline, and this keeps the report on one
      // line.
      for (char& c : why)
        if (c == '\n') c = ' ';
      replacement = "no replacement could start there (" + why + ")";
    }
  } else {
    replacement = "no replacement, this simulation has started all it may";
  }
  std::cout.flush();
  std::cerr << "# Lost worker " << TaskName(tid) << " on host " << host
            << ": its ion will be simulated again; " << replacement << ".\n";
  std::cerr.flush();

  // A failed spawn leaves Running empty, so the process exits here with kNoWorkerLeftStatus after
  // leaving PVM.
  if (Running().empty()) {
    std::fprintf(stderr,
                 "# Error: every worker of this simulation has ended and none could be started in its place. "
                 "Their messages are in the PVM log %s; mend what they report (often a missing table folder "
                 "or input file, or a host that went down) and run again.\n",
                 PvmLogFile().c_str());
    pvm_exit();
    std::exit(kNoWorkerLeftStatus);
  }
}

void WorkerSet::StopAll() {
  for (Worker& w : workers_) {
    if (!w.running) continue;
    // A stopped worker would hold the termination signal pending for ever.
    pvm_sendsig(w.tid, SIGCONT);
    pvm_kill(w.tid);
    // A later exit report for this tid then finds no running worker and is ignored.
    w.running = false;
  }
}

}  // namespace morvex
