// The sweep command on a real farm: every case a run of the program with the
// test's private PVM daemon, and a sweep that goes on where it stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "farm/farm_fixture.h"

namespace morvex {
namespace {

using test::CommandResult;
using test::Farm;
using test::ReadFile;
using test::ThisHost;

std::string SweepProgram() {
  return (std::filesystem::path(MORVEX_BINARY).parent_path() / "morvex-table").string();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

timespec Modified(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
  return s.st_mtim;
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class Sweep : public Farm {
 protected:
  CommandResult RunSweep() { return test::RunCommand(env_ + "'" + SweepProgram() + "' t.grid", dir_.Path()); }
};

TEST_F(Sweep, TwoCasesWriteBothRowsAndResumeWithoutRedoingTheFirst) {
  dir_.Write("load", ThisHost() + " 2\n");
  dir_.Write("t.grid", "base: in.txt\nenergy_keV: 2 3\ntilt_deg: 7\n");
  const CommandResult first = RunSweep();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Count(first.err, ": running\n"), 2u) << first.err;

  const std::string csv = ReadFile(dir_.File("table.csv"));
  EXPECT_EQ(Count(csv, "\n"), 3u) << csv;
  EXPECT_NE(csv.find("\n1,cases/001_2keV_tilt7,B,B,2,7,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n2,cases/002_3keV_tilt7,B,B,3,7,"), std::string::npos) << csv;
  const std::string json = ReadFile(dir_.File("table.json"));
  EXPECT_EQ(Count(json, "\"ions_simulated\": 5,"), 2u) << json;
  // Each case ran alone on a fresh target, on the workers of the load.
  const std::string case1 = dir_.File("cases/001_2keV_tilt7");
  EXPECT_NE(ReadFile(case1 + "/in.txt").find("FreshTarget On\n"), std::string::npos);
  EXPECT_NE(ReadFile(case1 + "/out.txt").find("# Total slaves started : 2\n"), std::string::npos);

  // With gnuplot each case has its picture beside the table.
  if (test::RunCommand("command -v gnuplot", dir_.Path()).status == 0) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_.File("png/002_3keV_tilt7.png")));
  }
  const std::string summary1 = case1 + "/Din.txt/summary.json";
  const timespec summaryTime = Modified(summary1), inputTime = Modified(case1 + "/in.txt");
  // The second case as a run stopped before its end leaves it: no summary.
  std::filesystem::remove(dir_.File("cases/002_3keV_tilt7/Din.txt/summary.json"));
  std::filesystem::remove(dir_.File("table.csv"));

  const CommandResult second = RunSweep();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("# Case 1 of 2 (001_2keV_tilt7): finished before, kept\n"), std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("# Case 2 of 2 (002_3keV_tilt7): running\n"), std::string::npos) << second.err;
  EXPECT_TRUE(Same(Modified(summary1), summaryTime));
  EXPECT_TRUE(Same(Modified(case1 + "/in.txt"), inputTime));
  EXPECT_EQ(Count(ReadFile(dir_.File("table.csv")), "\n"), 3u);
  EXPECT_EQ(second.err.find("# Warning"), std::string::npos) << second.err;

  // A base changed since: the kept cases say their rows come from the earlier input.
  dir_.Write("in.txt", "NumberOfImplants 6\n");
  const CommandResult third = RunSweep();
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_NE(third.err.find("case 001_2keV_tilt7 ran from another input than the base and GRID give now"),
            std::string::npos) << third.err;
  EXPECT_TRUE(Same(Modified(summary1), summaryTime));
}

// A sweep stopped during a case stops that case's run too; the case does not
// count as finished, and the next sweep redoes it and keeps the first.
TEST_F(Sweep, StoppedDuringACaseLeavesItUnfinishedAndGoesOnFromIt) {
  dir_.Write("load", ThisHost() + " 2\n");
  // The second case, 100 keV, takes seconds: the stop comes long before its end.
  dir_.Write("t.grid", "base: in.txt\nenergy_keV: 2 100\nions: 3000\n");
  const std::string command = "exec env " + env_ + " '" + SweepProgram() + "' t.grid >sweep.out 2>sweep.err";
  const pid_t sweep = fork();
  if (sweep == 0) {
    if (chdir(dir_.Path().c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string case1 = dir_.File("cases/001_2keV"), case2 = dir_.File("cases/002_100keV");
  const bool secondRunning = test::WaitFor(
      [&] { return !test::ProgramProcesses(case2).empty(); }, std::chrono::minutes(2));
  kill(sweep, SIGTERM);
  int raw = 0;
  ASSERT_EQ(waitpid(sweep, &raw, 0), sweep);
  ASSERT_TRUE(secondRunning) << ReadFile(dir_.File("sweep.err"));
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
  const std::string err = ReadFile(dir_.File("sweep.err"));
  EXPECT_NE(err.find("stopped by signal 15 during case 002_100keV (not finished); run morvex-table again"),
            std::string::npos) << err;
  EXPECT_TRUE(test::ProgramProcesses(case2).empty());
  EXPECT_FALSE(std::filesystem::exists(case2 + "/Din.txt/summary.json"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("table.csv")));
  const timespec summaryTime = Modified(case1 + "/Din.txt/summary.json");

  dir_.Write("t.grid", "base: in.txt\nenergy_keV: 2 100\nions: 20\n");
  const CommandResult again = RunSweep();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("(001_2keV): finished before, kept\n"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("(002_100keV): running\n"), std::string::npos) << again.err;
  EXPECT_TRUE(Same(Modified(case1 + "/Din.txt/summary.json"), summaryTime));
  const std::string csv = ReadFile(dir_.File("table.csv"));
  EXPECT_NE(csv.find("\n1,cases/001_2keV,B,B,2,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n2,cases/002_100keV,B,B,100,"), std::string::npos) << csv;
}

TEST_F(Sweep, RefusesBadGridOrMissingLoadBeforeAnyCase) {
  dir_.Write("t.grid", "base: in.txt\ntilt_deg: 7 95\n");
  dir_.Write("load", ThisHost() + " 1\n");
  const CommandResult bad = RunSweep();
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("t.grid line 2: tilt_deg value \"95\" is not allowed; write tilts in degrees, -90 to 90"),
            std::string::npos)
      << bad.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("cases")));

  dir_.Write("t.grid", "base: in.txt\ntilt_deg: 7\n");
  std::filesystem::remove(dir_.File("load"));
  const CommandResult noLoad = RunSweep();
  EXPECT_EQ(noLoad.status, 1);
  EXPECT_NE(noLoad.err.find("no file \"load\""), std::string::npos) << noLoad.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("cases")));
}

}  // namespace
}  // namespace morvex
