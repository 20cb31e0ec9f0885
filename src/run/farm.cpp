#include "run/farm.h"

#include <pvm3.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "output/damage_profile.h"
#include "output/hist.h"
#include "run/messages.h"
#include "run/pending_results.h"
#include "run/pvm_calls.h"
#include "run/pvm_daemon.h"
#include "run/simulation.h"
#include "run/worker_set.h"

namespace morvex {

namespace {

// Workers start in the home folder with a bare environment: they take the
// master's folder from this variable, exported to them through PVM.
constexpr const char* kWorkDirVariable = "MORVEX_WORKDIR";

extern "C" void OnInterrupt(int) {
  static const char kLine[] = "Exiting PVM processes: be patient\n";
  ssize_t ignored = write(STDOUT_FILENO, kLine, sizeof(kLine) - 1);
  (void)ignored;
  gInterrupted = 1;
  std::signal(SIGINT, SIG_DFL);
}

void PrintBanner() {
  std::cout << "\n"
            << "[Morvex] " << "Morvex (PVM Parallel version)" << " (Version 2003.10.13)" << " Quillon\n"
            << "  Monte Carlo ion implantation into crystalline, polycrystalline and amorphous targets\n"
            << "  binary collisions, electronic stopping, rare-event splitting and damage\n"
            << "\n";
}

// Absolute path of the running program: PVM does not search relative names.
std::string ExecutablePath(const char* argv0) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n > 0) {
    buffer[n] = 0;
    return buffer;
  }
  return argv0;
}

// Workers see the master's folder and table folders.
void ExportEnvironmentToWorkers() {
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) != nullptr) setenv(kWorkDirVariable, cwd, 1);
  std::string exported = std::string(kWorkDirVariable) + ":TABLES3DDIR:EDTDIR";
  if (const char* old = std::getenv("PVM_EXPORT"); old != nullptr && *old != 0) exported += std::string(":") + old;
  setenv("PVM_EXPORT", exported.c_str(), 1);
}

// Waits until a batch of a running worker is whole and returns its worker;
// its damage message is then the active receive buffer. The master has this
// one blocking receive: it takes every message and every end of a worker as
// it comes, so a worker that ends or stops halfway through a batch holds up
// nobody. Messages of the workers of an earlier simulation are dropped.
int ReceiveWholeBatch(WorkerSet& workers, PendingResults& pending) {
  for (;;) {
    const Received r = ReceiveOrNotice(-1, -1, TAG_WORKER_EXIT);
    if (r.IsNotice()) {
      workers.Ended(r.endedTask);
      pending.Drop(r.endedTask);
    } else if (!workers.IsRunning(r.sender)) {
      continue;
    } else if (r.tag == TAG_RESULTS) {
      pending.Keep(r.sender);
    } else if (r.tag == TAG_DAMAGE_BATCH && pending.Has(r.sender)) {
      return r.sender;
    }
  }
}

// Merges batches until the simulation has its number of implants. The ion of
// a worker that ends before its batch is whole is never counted, so another
// worker simulates it again.
void BatchLoop(Simulation& sim, WorkerSet& workers) {
  PvmBuffer buffer;
  PendingResults pending;
  unsigned int batch = 0;
  do {
    const int sender = ReceiveWholeBatch(workers, pending);
    BatchIncrements increments;
    UnpackDamageBatch(buffer, gDamage, increments);
    pending.Activate(sender);
    sim.results.Clear();
    UnpackResults(buffer, sim.results);
    AddBatchIncrements(increments, gDamage, sim.engine);

    batch = sim.MergeBatch();

    pvm_initsend(PvmDataDefault);
    PackSplitDepths(buffer, gHist);
    Send(sender, TAG_SPLIT_DEPTHS);
    pvm_initsend(PvmDataDefault);
    PackVarHst(buffer, gDamage.defects);
    Send(sender, TAG_DAMAGE_PROFILE);

    if (gInterrupted) {
      workers.StopAll();
      break;
    }
  } while (batch <= sim.NumberOfImplants);
}

void AppendTotalTime(std::time_t start, const char* inputName) {
  const std::time_t end = std::time(nullptr);
  std::ofstream out("Total_time", std::ios::app);
  out << " Elapsed time : " << std::setw(8) << std::difftime(end, start) << " sec.\t\t" << inputName << "\n";
}

int RunMaster(Simulation& sim, int argc, char** argv, std::time_t start) {
  PrintBanner();
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  if (argc >= 3 && std::atoi(argv[2]) != 0) {
    sim.PlotOnly();
    return 0;
  }
  sim.Setup(argc, argv, 0, 1);
  ExportEnvironmentToWorkers();

  const WorkerProgram program{ExecutablePath(argv[0]), std::vector<std::string>(argv + 1, argv + argc)};
  int k = 0;
  for (ImplantRecord& entry : gSimulationList) {
    sim.BeginSimulation(entry, k);
    WorkerSet workers(program, sim.random, k);
    workers.StartFromLoad();
    workers.SendSeeds();
    BatchLoop(sim, workers);
    sim.EndSimulation(k + 1);
    workers.StopAll();
    ++k;
    if (gInterrupted) break;
  }
  pvm_exit();
  sim.JoinSplitting();
  std::cout.flush();
  AppendTotalTime(start, argv[1]);
  return 0;
}

// Waits for the master's message `tag`; when the master has ended instead,
// so does the worker.
void ReceiveFromMaster(int master, int tag) {
  const Received r = ReceiveOrNotice(master, tag, TAG_MASTER_EXIT);
  if (!r.IsNotice()) return;
  std::cout.flush();
  std::fprintf(stderr, "# Worker %s: its master %s has ended, so the worker ends too.\n",
               TaskName(pvm_mytid()).c_str(), TaskName(master).c_str());
  pvm_exit();
  std::exit(0);
}

[[noreturn]] void RunWorker(Simulation& sim, int master, int argc, char** argv) {
  // Watched from the start: a master that ends while the tables are built
  // leaves its notice waiting for the first receive.
  WatchTask(master, TAG_MASTER_EXIT);
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  sim.Setup(argc, argv, 1, 0);
  std::cout.flush();

  PvmBuffer buffer;
  ReceiveFromMaster(master, TAG_SEEDS);
  int seed1 = 0, seed2 = 0, k = 0;
  UnpackSeeds(buffer, seed1, seed2, k);
  Seed(sim.random, seed1, seed2);
  sim.BeginSimulation(gSimulationList.Goto(k + 1), k);

  for (;;) {
    sim.RunBatch();
    pvm_initsend(PvmDataDefault);
    PackResults(buffer, sim.results);
    Send(master, TAG_RESULTS);
    pvm_initsend(PvmDataDefault);
    PackDamageBatch(buffer, gDamage, TakeBatchIncrements(gDamage, sim.engine));
    Send(master, TAG_DAMAGE_BATCH);
    gDamage.carriedFraction.Fill(1.0f);
    gDamage.carriedDefects.Fill(0.0f);

    ReceiveFromMaster(master, TAG_SPLIT_DEPTHS);
    UnpackSplitDepths(buffer, gHist);
    ReceiveFromMaster(master, TAG_DAMAGE_PROFILE);
    UnpackVarHst(buffer, gDamage.defects);
  }
}

}  // namespace

int RunProgram(int argc, char** argv) {
  static Simulation sim;
  const std::time_t start = std::time(nullptr);
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  // A daemon that has died closes its sockets: PVM's next call then fails
  // with an error this program reports, instead of the signal ending it mute.
  std::signal(SIGPIPE, SIG_IGN);

  // A worker always gets the input file name; without one there is no role to
  // ask PVM about, and the reader's message is all the user needs.
  // The plot-only mode needs no PVM; no worker is ever started with it.
  const bool plotOnly = argc >= 3 && std::atoi(argv[2]) != 0;
  const int parent = argc < 2 || plotOnly ? PvmNoParent : ParentTask();
  if (parent == PvmNoParent || parent < 0) return RunMaster(sim, argc, argv, start);
  if (const char* dir = std::getenv(kWorkDirVariable); dir != nullptr && chdir(dir) != 0) {
    std::perror(dir);
  }
  RunWorker(sim, parent, argc, argv);
}

}  // namespace morvex
