// The farm on a real PVM daemon: starting workers from "load", a normal run,
// plot-only mode, the interrupt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "farm/farm.h"
#include "farm/farm_fixture.h"

namespace morvex {
namespace {

using test::CommandResult;
using test::Farm;
using test::ReadFile;
using test::RunCommand;
using test::TempDir;
using test::ThisHost;

TEST_F(Farm, TwoWorkersOnThisHost) {
  dir_.Write("load", ThisHost() + " 2\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[Morvex] Morvex (PVM Parallel version) (Version 2003.10.13) Quillon\n"), std::string::npos);
  EXPECT_NE(r.out.find("# Starting 2 processes in " + ThisHost() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# Total slaves started : 2\n"), std::string::npos) << r.out;
  const std::string total = ReadFile(dir_.File("Total_time"));
  EXPECT_TRUE(std::regex_match(total, std::regex(" Elapsed time : [ 0-9]{8} sec\\.\t\tin\\.txt\n"))) << total;
}

TEST_F(Farm, LoadFileErrors) {
  const CommandResult none = Run();
  EXPECT_EQ(none.status, 300 & 0xFF);
  EXPECT_NE(none.err.find("# ERROR, I can not open the file \"load\"\n"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("tools/run.sh"), std::string::npos) << none.err;
  // Found before any table is made or read for the workers.
  EXPECT_EQ(none.err.find("# Generating"), std::string::npos) << none.err;
  EXPECT_EQ(none.err.find("made now"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));

  dir_.Write("load", "");
  const CommandResult empty = Run();
  EXPECT_EQ(empty.status, 255);
  EXPECT_NE(empty.out.find("# Total slaves started : 0\n"), std::string::npos) << empty.out;
}

TEST_F(Farm, ZeroCountSkippedAndUnknownHostReported) {
  dir_.Write("load", ThisHost() + " 0\nno-such-host.invalid 1\n" + ThisHost() + " 1\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("# Starting 0"), std::string::npos);
  EXPECT_NE(r.out.find("# Starting 1 processes in no-such-host.invalid --> ERROR\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\n\tUnknown host"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("# Total slaves started : 1\n"), std::string::npos);
}

// A host that cannot start its workers is named with the reason; with fewer
// than half of the workers asked for the run stops, unless the input accepts it.
TEST_F(Farm, FewerThanHalfOfTheWorkersStopTheRunUnlessAccepted) {
  dir_.Write("load", "no-such-host.invalid 2\n" + ThisHost() + " 1\n");
  const CommandResult refused = Run();
  EXPECT_EQ(refused.status, -4 & 0xFF) << refused.err;
  EXPECT_NE(refused.err.find("# Error: WorkerSet::Start, only 1 of the 3 workers asked for in \"load\" started:\n"
                             "#   no-such-host.invalid (line 1 of \"load\"): 0 of 2 started: Unknown host"),
            std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("or write AcceptFewerWorkers On in the input"), std::string::npos) << refused.err;
  const std::string total = "# Total slaves started : 1\n";
  ASSERT_GE(refused.out.size(), total.size());
  EXPECT_EQ(refused.out.substr(refused.out.size() - total.size()), total) << "no ion after the start";
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));

  dir_.Write("in.txt", "NumberOfImplants 5\nAcceptFewerWorkers On\n");
  const CommandResult accepted = Run();
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_NE(accepted.err.find("# Warning: WorkerSet::Start, only 1 of the 3 workers"), std::string::npos)
      << accepted.err;
  EXPECT_NE(test::ReadFile(dir_.File("Din.txt/Parameters.out")).find("AcceptFewerWorkers =         On\n"),
            std::string::npos);
}

TEST_F(Farm, AtMostNinetyNineWorkersAreRequested) {
  // 98 requested on a host that fails, 1 started here; the next pair would
  // pass the limit, so its line stays open and the total continues it.
  dir_.Write("load", "no-such-host.invalid 98\n" + ThisHost() + " 1\n" + ThisHost() + " 5\n");
  dir_.Write("in.txt", "NumberOfImplants 5\nAcceptFewerWorkers On\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# Starting 5 processes in " + ThisHost() + "# Total slaves started : 1\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Farm, StaleDaemonFileDoesNotBlockTheNextRun) {
  dir_.Write("pvm/pvmd." + std::to_string(getuid()), "stale address of a killed daemon\n");
  dir_.Write("load", ThisHost() + " 1\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# Total slaves started : 1\n"), std::string::npos) << r.out;
}

TEST_F(Farm, PlotOnlyModeSpawnsNothing) {
  // The final profile of the earlier run that the replot reads.
  std::filesystem::create_directory(dir_.File("Din.txt"));
  std::string profile = "# 5 0.5 5 0\n";
  for (int k = 0; k < 100; ++k) profile += std::to_string(k) + " 1e18 0 2e18\n";
  dir_.Write("Din.txt/.Histo1D.01_01", profile);
  const CommandResult r = Run("in.txt 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("# Total slaves started"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));
}

// A stop signal while the master sets up (a long input, tables to make) ends
// it at once by that signal; once the simulations run, the handler returns
// and the current simulation ends with its files.
TEST(ProgramDeath, StopSignalDuringSetUpEndsTheMasterAtOnce) {
  const auto stopped = [](bool settingUp) {
    gSettingUp = settingUp ? 1 : 0;
    std::signal(SIGTERM, [](int signal) { EndNowIfSettingUp(signal); });
    raise(SIGTERM);
    std::exit(7);
  };
  EXPECT_EXIT(stopped(true), testing::KilledBySignal(SIGTERM),
              "^# Stopped during the set-up, before any ion: the run ends now\n$");
  EXPECT_EXIT(stopped(false), testing::ExitedWithCode(7), "^$");
}

TEST(Program, NoInputFileName) {
  TempDir dir;
  const CommandResult r = RunCommand(std::string("'") + MORVEX_BINARY + "'", dir.Path());
  EXPECT_EQ(r.status, 300 & 0xFF);
  EXPECT_NE(r.err.find("# Error, I do not known the name of input file."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

TEST_F(Farm, TwoSimulationsReadLoadTwiceAndSpawnTwoSets) {
  dir_.Write("in.txt", "NumberOfImplants 3\nNextSimulation\nNumberOfImplants 2\n");
  dir_.Write("load", ThisHost() + " 1\n");
  const CommandResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  size_t first = r.out.find("# Total slaves started : 1\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# Total slaves started : 1\n", first + 1), std::string::npos) << r.out;
  const std::string total = ReadFile(dir_.File("Total_time"));
  EXPECT_EQ(std::count(total.begin(), total.end(), '\n'), 1);
}

TEST_F(Farm, InterruptEndsTheSimulationAndStillWritesTotalTime) {
  dir_.Write("in.txt", "NumberOfImplants 2000000000\nNextSimulation\n");
  dir_.Write("load", ThisHost() + " 1\n");
  const std::string command = env_ + "'" + std::string(MORVEX_BINARY) +
                              "' in.txt > out.txt 2> err.txt & pid=$!; "
                              "for i in $(seq 1 600); do grep -q 'Total slaves started' out.txt && break; sleep 0.1; done; "
                              "sleep 1; kill -INT $pid; wait $pid";
  const CommandResult r = RunCommand(command, dir_.Path());
  EXPECT_EQ(r.status, 0) << ReadFile(dir_.File("err.txt"));
  const std::string out = ReadFile(dir_.File("out.txt"));
  EXPECT_NE(out.find("Exiting PVM processes: be patient\n"), std::string::npos) << out;
  // The second simulation is skipped: one set of workers only.
  const size_t first = out.find("# Total slaves started");
  EXPECT_EQ(out.find("# Total slaves started", first + 1), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Total_time")));
}

}  // namespace
}  // namespace morvex
