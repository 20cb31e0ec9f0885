#include "run/farm.h"

#include <pvm3.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "output/damage_profile.h"
#include "output/hist.h"
#include "run/messages.h"
#include "run/pvm_daemon.h"
#include "run/simulation.h"

namespace morvex {

namespace {

// Room of the worker table; at most 99 workers start per simulation.
constexpr int kWorkerTableSize = 101;
constexpr int kWorkerLimit = 100;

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

void WriteSpawnError(int code, const std::string& program) {
  switch (code) {
    case PvmOutOfRes: std::cerr << "\n\tOut of resources"; break;
    case PvmSysErr: std::cerr << "\n\tpvmd not responding"; break;
    case PvmNoMem: std::cerr << "\n\tNot enough memory on host"; break;
    case PvmNoFile: std::cerr << "\n\tSpecified executable cannot be found:\n" << program; break;
    case PvmNoHost: std::cerr << "\n\tUnknown host"; break;
    case PvmBadParam: std::cerr << "\n\tInvalid argument"; break;
    default: std::cerr << "\n\tError " << code; break;
  }
  std::cerr.flush();
}

// Reads "load" and spawns the workers it names; returns their task ids in spawn order.
std::vector<int> StartWorkers(int argc, char** argv) {
  int requested = 0;
  int started = 0;
  int table[kWorkerTableSize];
  std::FILE* load = std::fopen("load", "r");
  if (load == nullptr) {
    std::cout.flush();
    std::fprintf(stderr, "# ERROR, I can not open the file \"load\"\n");
    std::exit(300);
  }
  const std::string program = ExecutablePath(argv[0]);
  std::vector<char*> args(argv + 1, argv + argc);
  args.push_back(nullptr);

  char host[256];
  int count = 0;
  while (std::fscanf(load, "%255s", host) == 1 && std::fscanf(load, "%d", &count) == 1) {
    if (count == 0) continue;
    std::cout << "# Starting " << count << " processes in " << host;
    requested += count;
    if (requested >= kWorkerLimit) continue;  // the line stays open
    std::cout.flush();
    EnsurePvmDaemon();
    int n = pvm_spawn(const_cast<char*>(program.c_str()), args.data(), PvmTaskHost, host, count,
                      table + started);
    if (n > 0) {
      std::cout << "\n";
    } else {
      WriteSpawnError(n < 0 ? n : table[started], program);
      std::cout << " --> ERROR\n";
      n = 0;
    }
    started += n;
  }
  std::fclose(load);
  std::cout << "# Total slaves started : " << started << "\n";
  std::cout.flush();
  if (started <= 0) {
    pvm_exit();
    std::exit(-1);
  }
  std::vector<int> workers;
  for (int i = 0; i < started; ++i)
    if (table[i] > 0) workers.push_back(table[i]);
  return workers;
}

void SendSeeds(Simulation& sim, const std::vector<int>& workers, int k) {
  PvmBuffer buffer;
  for (int tid : workers) {
    const int seed1 = static_cast<int>(30000.0 * Uniform(sim.random));
    const int seed2 = static_cast<int>(30000.0 * Uniform(sim.random));
    pvm_initsend(PvmDataDefault);
    PackSeeds(buffer, seed1, seed2, k);
    pvm_send(tid, TAG_SEEDS);
  }
}

bool IsWorker(const std::vector<int>& workers, int tid) {
  for (int w : workers)
    if (w == tid) return true;
  return false;
}

void KillWorkers(const std::vector<int>& workers) {
  for (int tid : workers) pvm_kill(tid);
}

// The tag under which PVM tells the master that one of its workers has ended.
constexpr int TAG_WORKER_EXIT = 7;

// Asks PVM to report the end of every worker, so that a farm whose workers
// all died (a missing table, a bad input) ends with a message instead of
// waiting for ever.
void WatchWorkers(std::vector<int>& workers) {
  if (!workers.empty()) pvm_notify(PvmTaskExit, TAG_WORKER_EXIT, static_cast<int>(workers.size()), workers.data());
}

std::string PvmLogFile() {
  const char* tmp = std::getenv("PVM_TMP");
  return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pvml." + std::to_string(getuid());
}

// Waits for the next batch of a current worker and returns its sender.
// Messages of the workers of an earlier simulation are dropped.
int ReceiveResults(const std::vector<int>& workers, std::vector<int>& alive) {
  for (;;) {
    const int bufid = pvm_recv(-1, -1);
    int bytes = 0, tag = 0, sender = 0;
    pvm_bufinfo(bufid, &bytes, &tag, &sender);
    if (tag == TAG_RESULTS && IsWorker(workers, sender)) return sender;
    if (tag != TAG_WORKER_EXIT) continue;
    int ended = 0;
    pvm_upkint(&ended, 1, 1);
    for (size_t i = 0; i < alive.size(); ++i) {
      if (alive[i] == ended) {
        alive.erase(alive.begin() + static_cast<long>(i));
        break;
      }
    }
    if (alive.empty()) {
      std::cout.flush();
      std::fprintf(stderr,
                   "# Error: every worker of this simulation ended before its ions were merged. Their messages "
                   "are in the PVM log %s; mend what they report (often a missing table folder or input file) "
                   "and run again.\n",
                   PvmLogFile().c_str());
      pvm_exit();
      std::exit(-1);
    }
  }
}

// Merges batches until the simulation has its number of implants.
void BatchLoop(Simulation& sim, std::vector<int>& workers) {
  PvmBuffer buffer;
  std::vector<int> alive = workers;
  WatchWorkers(workers);
  unsigned int batch = 0;
  do {
    sim.results.Clear();
    const int sender = ReceiveResults(workers, alive);
    UnpackResults(buffer, sim.results);

    pvm_recv(sender, TAG_DAMAGE_BATCH);
    BatchIncrements increments;
    UnpackDamageBatch(buffer, gDamage, increments);
    AddBatchIncrements(increments, gDamage, sim.engine);

    batch = sim.MergeBatch();

    pvm_initsend(PvmDataDefault);
    PackSplitDepths(buffer, gHist);
    pvm_send(sender, TAG_SPLIT_DEPTHS);
    pvm_initsend(PvmDataDefault);
    PackVarHst(buffer, gDamage.defects);
    pvm_send(sender, TAG_DAMAGE_PROFILE);

    if (gInterrupted) {
      KillWorkers(workers);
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

  int k = 0;
  for (ImplantRecord& entry : gSimulationList) {
    sim.BeginSimulation(entry, k);
    std::vector<int> workers = StartWorkers(argc, argv);
    SendSeeds(sim, workers, k);
    BatchLoop(sim, workers);
    sim.EndSimulation(k + 1);
    KillWorkers(workers);
    ++k;
    if (gInterrupted) break;
  }
  pvm_exit();
  sim.JoinSplitting();
  std::cout.flush();
  AppendTotalTime(start, argv[1]);
  return 0;
}

[[noreturn]] void RunWorker(Simulation& sim, int parent, int argc, char** argv) {
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  sim.Setup(argc, argv, 1, 0);
  std::cout.flush();

  PvmBuffer buffer;
  pvm_mytid();
  pvm_recv(parent, TAG_SEEDS);
  int seed1 = 0, seed2 = 0, k = 0;
  UnpackSeeds(buffer, seed1, seed2, k);
  Seed(sim.random, seed1, seed2);
  sim.BeginSimulation(gSimulationList.Goto(k + 1), k);

  for (;;) {
    sim.RunBatch();
    pvm_initsend(PvmDataDefault);
    PackResults(buffer, sim.results);
    pvm_send(parent, TAG_RESULTS);
    pvm_initsend(PvmDataDefault);
    PackDamageBatch(buffer, gDamage, TakeBatchIncrements(gDamage, sim.engine));
    pvm_send(parent, TAG_DAMAGE_BATCH);
    gDamage.carriedFraction.Fill(1.0f);
    gDamage.carriedDefects.Fill(0.0f);

    pvm_recv(parent, TAG_SPLIT_DEPTHS);
    UnpackSplitDepths(buffer, gHist);
    pvm_recv(parent, TAG_DAMAGE_PROFILE);
    UnpackVarHst(buffer, gDamage.defects);
  }
}

}  // namespace

int RunProgram(int argc, char** argv) {
  static Simulation sim;
  const std::time_t start = std::time(nullptr);
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);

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
