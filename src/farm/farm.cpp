#include "farm/farm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/check.h"
#include "farm/messages.h"
#include "farm/pending_results.h"
#include "farm/progress_meter.h"
#include "farm/pvm_transport.h"
#include "farm/total_time.h"
#include "farm/usage.h"
#include "farm/worker_set.h"
#include "output/hist.h"
#include "output/made_folder.h"
#include "output/record_spool.h"
#include "output/run_lock.h"
#include "simulation/simulation.h"
#include "simulation/table_check.h"
#include "simulation/table_preparation.h"
#include "target/damage_profile.h"
#include "target/surface_axis.h"

namespace morvex {

namespace {

// A beam along an axis of a bare crystal channels much deeper than the same
// implant into a real wafer, whose native oxide scatters it: say so once per
// simulation, since the input may simply have left the oxide out.
void NoteBareSurfaceAxis(const Simulation& sim) {
  if (sim.model.layers.Empty()) return;
  const std::optional<AxisAlignment> axis = BareSurfaceAxis(sim.model.layers.Goto(1), sim.launch().beamDirection);
  if (!axis) return;
  std::fprintf(stderr,
               "# Note: the beam runs %.1f degrees from a %s axis of the bare crystal at the surface, so many ions "
               "channel deep. A real wafer carries 1 to 2 nm of native oxide, which dechannels most of them: describe "
               "it as the first layer (docs/materials.md) unless the surface was stripped just before the implant.\n",
               axis->angleDegrees, axis->axis);
}

// SIGINT (Ctrl-C) and SIGTERM (what a batch system sends at its time limit)
// both end the current simulation with its files; a second signal of either
// kind ends the process at once.
extern "C" void OnInterrupt(int signal) {
  EndNowIfSettingUp(signal);
  static const char kLine[] = "Exiting PVM processes: be patient\n";
  ssize_t ignored = write(STDOUT_FILENO, kLine, sizeof(kLine) - 1);
  (void)ignored;
  gInterrupted = 1;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace

volatile std::sig_atomic_t gSettingUp = 0;

void EndNowIfSettingUp(int signal) {
  if (gSettingUp == 0) return;
  static const char kLine[] = "# Stopped during the set-up, before any ion: the run ends now\n";
  ssize_t ignored = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  (void)ignored;
  std::signal(signal, SIG_DFL);
  raise(signal);
}

namespace {

void PrintBanner() {
  std::cout << "\n"
            << "[Morvex] " << "Morvex (PVM Parallel version)" << " (Version 2003.10.13)" << " Quillon\n"
            << "  Monte Carlo ion implantation into crystalline, polycrystalline and amorphous targets\n"
            << "  binary collisions, electronic stopping, rare-event splitting and damage\n"
            << "\n";
}

// The two messages of one batch of a worker.
struct WholeBatch {
  PeerId sender = 0;
  std::unique_ptr<MessageBuffer> results;
  std::unique_ptr<MessageBuffer> damage;
};

// Waits until a batch of a running worker is whole. The master has this one
// blocking receive: it takes every message and every end of a worker as it
// comes, so a worker that ends or stops halfway through a batch holds up
// nobody. Messages of the workers of an earlier simulation are dropped.
WholeBatch ReceiveWholeBatch(Transport& transport, WorkerSet& workers, PendingResults& pending) {
  for (;;) {
    Incoming r = transport.Receive(kAnyPeer, kAnyTag);
    if (r.IsEnd()) {
      workers.Ended(r.ended);
      pending.Drop(r.ended);
    } else if (!workers.IsRunning(r.sender)) {
      continue;
    } else if (r.tag == TAG_RESULTS) {
      pending.Keep(r.sender, std::move(r.payload));
    } else if (r.tag == TAG_DAMAGE_BATCH && pending.Has(r.sender)) {
      return {r.sender, pending.Take(r.sender), std::move(r.payload)};
    }
  }
}

double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Progress goes to standard error after what the ions wrote on standard output.
void WriteProgress(const std::string& text) {
  if (text.empty()) return;
  std::cout.flush();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// Merges batches until the simulation has its number of implants, after the
// pilot that learns the split depths. The ion of a worker that ends before
// its batch is whole is never counted, so another worker simulates it again.
void BatchLoop(Simulation& sim, Transport& transport, WorkerSet& workers) {
  PendingResults pending;
  // The records of each ion of a batch message, kept from batch to batch.
  std::vector<List<Atom>> ions(static_cast<size_t>(sim.params().IonsPerBatch));
  // The workers sent the split depths the pilot learned; the batches of the
  // others (a replacement's first one too) were simulated without them.
  std::set<PeerId> taught;
  unsigned int batch = 0;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  // The per-ion lines on the same terminal would run into the line in place.
  const bool sharedTerminal = terminal && isatty(STDOUT_FILENO) == 1;
  ProgressMeter progress({sim.launch().numberOfImplants, terminal, SecondsNow()});
  do {
    const WholeBatch whole = ReceiveWholeBatch(transport, workers, pending);
    if (sharedTerminal) WriteProgress(progress.Clear());
    BatchIncrements increments;
    UnpackDamageBatch(*whole.damage, sim.tallies.damage, increments);
    const int count = UnpackBatchOfIons(*whole.results, sim.params().IonsPerBatch, ions.data());
    // A batch simulated with split depths not yet learned only teaches them;
    // its damage is dropped with its ions (the worker's own copy with the
    // profile it receives now).
    const SplitPilot& pilot = sim.splitPilot();
    if (pilot.Planned() && (pilot.Running() || taught.count(whole.sender) == 0)) {
      sim.MergePilotBatch(ions.data(), count);
      batch = sim.counters().batchNumber;
    } else {
      AddBatchIncrements(increments, sim.tallies.damage, sim.engine);
      batch = sim.MergeBatch(ions.data(), count);
    }
    WriteProgress(progress.Update(batch - 1, SecondsNow()));

    PackSplitDepths(transport.BeginMessage(), sim.tallies.hist);
    transport.Send(whole.sender, TAG_SPLIT_DEPTHS);
    if (pilot.Planned() && !pilot.Running()) taught.insert(whole.sender);
    MessageBuffer& reply = transport.BeginMessage();
    PackVarHst(reply, sim.tallies.damage.defects);
    const unsigned int merged = batch - 1;
    const unsigned int implants = sim.launch().numberOfImplants;
    const unsigned int needed = pilot.Running() ? pilot.Remaining() : merged < implants ? implants - merged : 0;
    PackIonsStillNeeded(reply, sim.params().IonsPerBatch, static_cast<int>(needed));
    transport.Send(whole.sender, TAG_DAMAGE_PROFILE);

    if (gInterrupted) {
      workers.StopAll();
      break;
    }
  } while (batch <= sim.launch().numberOfImplants);
  WriteProgress(progress.Finish(batch - 1, SecondsNow()));
}

// Whether the input file can be read at all: one that cannot is the input
// reader's to report, before any folder is made for it.
bool InputReadable(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char c;
  const bool readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, &c, 1) >= 0;
  close(fd);
  return readable;
}

// The output folder of the master's run until its first ion: a fatal end
// before then removes it when the run made it.
MadeFolder gRunFolder;

int RunMaster(Simulation& sim, int argc, char** argv, Transport& transport, std::time_t start) {
  gSettingUp = 1;
  PrintBanner();
  // Before anything is written into the output folder: one run per folder.
  // (A missing input is the input reader's to report.)
  RunLock lock;
  if (argc >= 2 && InputReadable(argv[1])) {
    gRunFolder.Note(OutputFolderOf(argv[1]));
    TakeRunLockOrEnd(lock, OutputFolderOf(argv[1]), argv[1]);
  }
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  sim.runSummary.input = argc > 1 ? argv[1] : "";
  // Before the first plot, also of the plot-only mode.
  sim.CheckGnuplotTexts(argv[1]);
  SetSpoolFolder(sim.outputDirectory);
  if (argc >= 3 && std::atoi(argv[2]) != 0) return sim.PlotOnly();
  sim.Setup({.openPlots = true, .inputName = argc > 1 ? argv[1] : ""});
  // The workers read the tables: what they cannot find is named here, once,
  // and what is missing is made here, before any worker starts.
  if (transport.FixedWorkers().empty()) RequireLoadFile();
  CheckTablesBeforeWork(sim.model, {.who = "morvex"});
  PrepareTables(sim);
  // From the first simulation on, a signal ends the current one with its files.
  gSettingUp = 0;
  int k = 0;
  for (ImplantRecord& entry : sim.simulations) {
    sim.BeginSimulation(entry, k);
    NoteBareSurfaceAxis(sim);
    WorkerSet workers(transport, sim.random, k, {.acceptFewer = sim.params().AcceptFewerWorkers != 0});
    workers.Start();
    workers.SendSeeds();
    gRunFolder.Keep();  // the ions begin: the folder is the run's result
    BatchLoop(sim, transport, workers);
    sim.EndSimulation(k + 1);
    workers.StopAll();
    ++k;
    if (gInterrupted) break;
  }
  transport.Finish();
  int status = sim.JoinSplitting(k, start) ? 0 : kUnjoinableStatus;
  std::cout.flush();
  if (!AppendTotalTime(start, argv[1]) && status == 0) status = kCannotWriteStatus;
  return status;
}

// What a worker's wait for its master brought.
struct FromMaster {
  enum Kind { MESSAGE, STOPPED, MASTER_ENDED } kind = MESSAGE;
  std::unique_ptr<MessageBuffer> payload;
};

// Waits for the master's message `tag`; when the master has ended instead,
// the worker says so and leaves the farm.
FromMaster ReceiveFromMaster(Transport& transport, int tag) {
  const PeerId master = transport.Parent();
  Incoming r = transport.Receive(master, tag);
  if (r.stopped) return {FromMaster::STOPPED, nullptr};
  if (!r.IsEnd()) return {FromMaster::MESSAGE, std::move(r.payload)};
  std::cout.flush();
  std::fprintf(stderr, "# Worker %s: its master %s has ended, so the worker ends too.\n",
               transport.PeerName(transport.Self()).c_str(), transport.PeerName(master).c_str());
  transport.Finish();
  return {FromMaster::MASTER_ENDED, nullptr};
}

// Receives the master's message `tag` and unpacks it with `unpack`; the
// message is let go at once, before the farm may be left.
template <class Unpack>
FromMaster::Kind TakeFromMaster(Transport& transport, int tag, Unpack unpack) {
  FromMaster m = ReceiveFromMaster(transport, tag);
  if (m.kind == FromMaster::MESSAGE) unpack(*m.payload);
  return m.kind;
}

// Simulates ions of the simulation begun, one batch at a time, until the
// master stops the simulation or ends; true when it stopped it.
bool RunBatches(Simulation& sim, Transport& transport) {
  const PeerId master = transport.Parent();
  // A batch never outlasts its simulation: no worker simulates more ions at
  // once than the simulation needs in all, and after each reply no more than
  // the master still needs.
  const int ionsPerBatch =
      static_cast<int>(std::min<unsigned int>(static_cast<unsigned int>(sim.params().IonsPerBatch),
                                              sim.launch().numberOfImplants));
  int batchSize = ionsPerBatch;
  for (;;) {
    MessageBuffer& results = transport.BeginMessage();
    BeginBatchOfIons(results, sim.params().IonsPerBatch, batchSize);
    for (int i = 0; i < batchSize; ++i) {
      sim.RunBatch();
      PackResults(results, sim.results);
    }
    transport.Send(master, TAG_RESULTS);
    PackDamageBatch(transport.BeginMessage(), sim.tallies.damage, TakeBatchIncrements(sim.tallies.damage, sim.engine));
    transport.Send(master, TAG_DAMAGE_BATCH);
    sim.tallies.damage.carriedFraction.Fill(1.0f);
    sim.tallies.damage.carriedDefects.Fill(0.0f);

    FromMaster::Kind kind =
        TakeFromMaster(transport, TAG_SPLIT_DEPTHS, [&sim](MessageBuffer& b) { UnpackSplitDepths(b, sim.tallies.hist); });
    if (kind == FromMaster::MESSAGE) {
      kind = TakeFromMaster(transport, TAG_DAMAGE_PROFILE, [&sim, &batchSize, ionsPerBatch](MessageBuffer& b) {
        UnpackVarHst(b, sim.tallies.damage.defects);
        const int stillNeeded = UnpackIonsStillNeeded(b, sim.params().IonsPerBatch);
        batchSize = std::clamp(stillNeeded, 1, ionsPerBatch);
      });
    }
    if (kind != FromMaster::MESSAGE) return kind == FromMaster::STOPPED;
  }
}

// The worker: its own start-up, then the simulation whose seeds and index
// the master sends. Over PVM the master ends a worker with its simulation; a
// transport whose workers outlive a simulation stops it instead, and the
// seeds of the next one follow. Returns 0 once the master has ended.
int RunWorker(Simulation& sim, Transport& transport, int argc, char** argv) {
  sim.SetDefaults();
  sim.ReadInput(argc, argv);
  sim.Setup({.buildTables = true});
  std::cout.flush();

  for (;;) {
    int seed1 = 0, seed2 = 0, k = 0;
    const FromMaster::Kind kind =
        TakeFromMaster(transport, TAG_SEEDS, [&](MessageBuffer& b) { UnpackSeeds(b, seed1, seed2, k); });
    if (kind == FromMaster::MASTER_ENDED) return 0;
    if (kind == FromMaster::STOPPED) continue;
    Seed(sim.random, seed1, seed2);
    sim.BeginSimulation(sim.simulations.Goto(k + 1), k);
    if (!RunBatches(sim, transport)) return 0;
  }
}

}  // namespace

int RunFarm(Simulation& sim, int argc, char** argv, Transport& transport, std::time_t start) {
  // A fatal error in any subsystem ends the farm, not only this process.
  SetFatalHook([&transport](int) {
    transport.StopPeersOnFailure();
    gRunFolder.RemoveIfMade();
  });
  const int status =
      transport.IsWorker() ? RunWorker(sim, transport, argc, argv) : RunMaster(sim, argc, argv, transport, start);
  SetFatalHook(nullptr);
  return status;
}

int RunProgram(int argc, char** argv) {
  HandleHelpAndMissingInput(argc, argv);
  static Simulation sim;
  const std::time_t start = std::time(nullptr);
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  // A daemon that has died closes its sockets: PVM's next call then fails
  // with an error this program reports, instead of the signal ending it mute.
  std::signal(SIGPIPE, SIG_IGN);

  // The plot-only mode needs no farm; no worker is ever started with it.
  const bool plotOnly = argc >= 3 && std::atoi(argv[2]) != 0;
  PvmTransport transport(
      {argv[0], std::vector<std::string>(argv + 1, argv + argc), /*standalone=*/argc < 2 || plotOnly});
  return RunFarm(sim, argc, argv, transport, start);
}

}  // namespace morvex
