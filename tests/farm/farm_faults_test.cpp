// The farm survives its faults, on a real PVM daemon with real worker
// processes killed: a worker that dies (between the two messages of a batch,
// or at any moment), a master or a daemon killed, a worker stopped (SIGSTOP),
// and a "load" whose counts would overrun the table of task ids.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "farm/farm_fixture.h"

namespace morvex {
namespace {

// These runs are checked by the master's per-ion lines, which then go to its standard output too.
const std::string kPrintIonLines = "PrintIonLines On\n";

using namespace std::chrono_literals;
using test::BackgroundRun;
using test::CommandResult;
using test::Farm;
using test::ParentOf;
using test::ReadFile;
using test::ThisHost;
using test::WaitFor;

// A run long enough to act on it while it runs (10 keV ions take some
// milliseconds each), short enough to end in a few seconds; no rare-event
// splitting, so that each ion is one record.
constexpr int kLongRunIons = 200;
const std::string kLongRun = "NumberOfImplants " + std::to_string(kLongRunIons) + "\nRareEvent 0\nENERGY 10000\n";

// Batch numbers of the per-ion lines on the standard output.
std::set<unsigned> MergedBatches(const std::string& out) {
  static const std::regex ionLine("^ *([0-9]+) +-?[0-9]+\\.[0-9]+ +[0-9.]+ .*");
  std::set<unsigned> batches;
  std::istringstream lines(out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, m, ionLine)) batches.insert(static_cast<unsigned>(std::stoul(m[1])));
  return batches;
}

// The number of ion records in the final depth profile of the first
// simulation's implanted species (the third number of its header line).
long FinalProfileRecords(const std::string& dir) {
  std::istringstream header(ReadFile(dir + "/Din.txt/.Histo1D.01_01"));
  std::string hash;
  long done = 0, records = -1;
  double realIons = 0;
  header >> hash >> done >> realIons >> records;
  return records;
}

class FarmFaults : public Farm {
 protected:
  // The environment of a run whose workers get the drill: `deaths` of them
  // kill themselves between the results and the damage message of a batch.
  std::string DrillEnv(int deaths) const {
    return env_ + "LD_PRELOAD='" + MORVEX_WORKER_DRILL + "' ASAN_OPTIONS=verify_asan_link_order=0 " +
           "MORVEX_DRILL_DIR='" + dir_.Path() + "' MORVEX_DRILL_DEATHS=" + std::to_string(deaths) +
           " PVM_EXPORT=LD_PRELOAD:ASAN_OPTIONS:MORVEX_DRILL_DIR:MORVEX_DRILL_DEATHS ";
  }
  int Deaths() const {
    int n = 0;
    while (std::filesystem::exists(dir_.File("death." + std::to_string(n + 1)))) ++n;
    return n;
  }
  std::string Out() const { return ReadFile(dir_.File("out.txt")); }
  std::string Err() const { return ReadFile(dir_.File("err.txt")); }

  // Waits until the master has merged `n` batches.
  bool Merged(size_t n) {
    return WaitFor([&] { return MergedBatches(Out()).size() >= n; }, 20s);
  }

  // The two workers of `run`, once both have started.
  std::vector<pid_t> TwoWorkers(const BackgroundRun& run) {
    std::vector<pid_t> workers;
    WaitFor([&] { return (workers = Workers(run.Pid())).size() == 2; }, 10s);
    return workers;
  }

  // The run ended normally with every ion of the simulation merged once.
  void ExpectWholeRun(BackgroundRun& run, int ions) {
    ASSERT_TRUE(run.Ends(20s)) << "the master still runs\n" << Err();
    EXPECT_EQ(run.Status(), 0) << Err();
    const std::set<unsigned> batches = MergedBatches(Out());
    ASSERT_FALSE(batches.empty()) << Out();
    EXPECT_EQ(batches.size(), static_cast<size_t>(ions));
    EXPECT_EQ(*batches.rbegin(), static_cast<unsigned>(ions));
    EXPECT_EQ(FinalProfileRecords(dir_.Path()), ions);
  }
};

const std::regex kLostLine("# Lost worker t[0-9a-f]+ on host " + ThisHost() +
                           ": its ion will be simulated again; replacement t[0-9a-f]+ started there\\.\n");

TEST_F(FarmFaults, LoadCountsThatWouldOverrunTheTaskTableAreRefusedByLine) {
  // A negative count once lowered the total, so that 1050 task ids were written into a table of 101.
  dir_.Write("load", "nohost -1000\nnohost 1050\nbig 2147483647\nbig 2147483647\n" + ThisHost() + " 1\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  for (int line = 1; line <= 4; ++line)
    EXPECT_NE(r.err.find("# Error: \"load\", line " + std::to_string(line) + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("# Total slaves started : 1\n"), std::string::npos) << r.out;
}

TEST_F(FarmFaults, WorkersKilledBetweenTheirTwoMessagesAreReplaced) {
  // One worker dies, then both: every lost ion is simulated again.
  for (int deaths : {1, 2}) {
    SCOPED_TRACE(deaths);
    for (int i = 1; i <= 2; ++i) std::filesystem::remove(dir_.File("death." + std::to_string(i)));
    dir_.Write("in.txt", kPrintIonLines + "NumberOfImplants 20\nRareEvent 0\n");
    dir_.Write("load", ThisHost() + " 2\n");
    BackgroundRun run(DrillEnv(deaths), dir_.Path(), "in.txt");
    ExpectWholeRun(run, 20);
    EXPECT_EQ(Deaths(), deaths);
    const std::string err = Err();
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), kLostLine), std::sregex_iterator()),
              deaths)
        << err;
  }
}

TEST_F(FarmFaults, WorkerKilledMidRunCostsNothingButItsIon) {
  dir_.Write("in.txt", kPrintIonLines + kLongRun);
  dir_.Write("load", ThisHost() + " 2\n");
  BackgroundRun run(env_, dir_.Path(), "in.txt");
  ASSERT_TRUE(Merged(20)) << Err();
  const std::vector<pid_t> workers = TwoWorkers(run);
  ASSERT_EQ(workers.size(), 2u);
  kill(workers[0], SIGKILL);
  ExpectWholeRun(run, kLongRunIons);
  EXPECT_TRUE(std::regex_search(Err(), kLostLine)) << Err();
}

TEST_F(FarmFaults, NoWorkerLeftEndsTheRunWithItsOwnStatus) {
  dir_.Write("load", ThisHost() + " 2\n");
  // Every worker and every replacement dies at its first batch.
  BackgroundRun run(DrillEnv(1000), dir_.Path(), "in.txt");
  ASSERT_TRUE(run.Ends(20s)) << Err();
  EXPECT_EQ(run.Status(), 254) << Err();
  // Two workers and two replacements for each.
  EXPECT_EQ(Deaths(), 6);
  EXPECT_NE(Err().find("no replacement, this simulation has started all it may"), std::string::npos) << Err();
  EXPECT_NE(Err().find("# Error: every worker of this simulation has ended"), std::string::npos) << Err();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));
}

TEST_F(FarmFaults, WorkersEndWithTheirMaster) {
  for (int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal);
    dir_.Write("in.txt", kPrintIonLines + "NumberOfImplants 2000000000\n");
    dir_.Write("load", ThisHost() + " 2\n");
    BackgroundRun run(env_, dir_.Path(), "in.txt");
    ASSERT_TRUE(Merged(5)) << Err();
    ASSERT_EQ(TwoWorkers(run).size(), 2u);
    kill(run.Pid(), signal);
    ASSERT_TRUE(run.Ends(5s));
    EXPECT_TRUE(WaitFor([&] { return Workers(run.Pid()).empty(); }, 5s)) << "workers left behind";
  }
}

TEST_F(FarmFaults, KilledDaemonEndsMasterAndWorkersWithAMessage) {
  dir_.Write("in.txt", kPrintIonLines + "NumberOfImplants 2000000000\n");
  dir_.Write("load", ThisHost() + " 2\n");
  BackgroundRun run(env_, dir_.Path(), "in.txt");
  ASSERT_TRUE(Merged(5)) << Err();
  const std::vector<pid_t> workers = TwoWorkers(run);
  ASSERT_EQ(workers.size(), 2u);
  const pid_t daemon = ParentOf(workers[0]);  // the daemon spawns the workers
  ASSERT_GT(daemon, 1);
  kill(daemon, SIGKILL);
  ASSERT_TRUE(run.Ends(5s)) << "the master still runs";
  EXPECT_EQ(run.Status(), 253);
  // The master learns it in its receive or in its next send.
  EXPECT_TRUE(std::regex_search(
      Err(), std::regex("# Error: pvm_(recv|send) failed: Can't contact local daemon \\(PVM code -14\\)")))
      << Err();
  EXPECT_TRUE(WaitFor([&] { return Workers(run.Pid()).empty(); }, 5s)) << "workers left behind";
  // The dead daemon's address file would make the halt at the end wait for it.
  std::filesystem::remove(dir_.File("pvm/pvmd." + std::to_string(getuid())));
}

TEST_F(FarmFaults, StoppedWorkerDoesNotSurviveTheEndOfTheRun) {
  dir_.Write("in.txt", kPrintIonLines + kLongRun);
  dir_.Write("load", ThisHost() + " 2\n");
  BackgroundRun run(env_, dir_.Path(), "in.txt");
  ASSERT_TRUE(Merged(5)) << Err();
  const std::vector<pid_t> workers = TwoWorkers(run);
  ASSERT_EQ(workers.size(), 2u);
  kill(workers[0], SIGSTOP);
  ExpectWholeRun(run, kLongRunIons);
  EXPECT_TRUE(WaitFor([&] { return Workers(run.Pid()).empty(); }, 5s)) << "a stopped worker survived";
}

}  // namespace
}  // namespace morvex
