// The farm over MPI with real mpirun jobs of three ranks on this machine: a
// run of two simulations writes what a PVM run writes, the profiles of the two
// transports agree within their statistics, and a fatal error or the death of
// any rank ends the whole job at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "farm/farm_fixture.h"
#include "support/test_support.h"

namespace morvex {
namespace {

// These runs are checked by the master's per-ion lines, which then go to its standard output too.
const std::string kPrintIonLines = "PrintIonLines On\n";

using namespace std::chrono_literals;
using test::CommandResult;
using test::Farm;
using test::ProgramProcesses;
using test::ReadFile;
using test::RunCommand;
using test::TempDir;
using test::ThisHost;
using test::WaitFor;

#ifdef MORVEX_MPI_BINARY
constexpr const char* kMpiBinary = MORVEX_MPI_BINARY;
#else
constexpr const char* kMpiBinary = nullptr;
#endif

// Open MPI refuses root without both variables, and three ranks need more
// slots than this machine's cores. Open MPI keeps its components' memory to the
// end of a process, some in modules unloaded by then that no suppression can
// name: the leak check of a sanitizer build does not judge the MPI jobs.
const std::string kMpiEnv = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 LSAN_OPTIONS=detect_leaks=0 ";
const std::string kMpirun = "mpirun --oversubscribe -np 3 ";

// One per-ion line of the master: ion number and depth (nm), in order.
struct IonLine {
  int ion = 0;
  double depthNm = 0;
};

std::vector<IonLine> IonLines(const std::string& out) {
  std::vector<IonLine> lines;
  std::istringstream in(out);
  for (std::string text; std::getline(in, text);) {
    IonLine line;
    double weight = 0, pathNm = 0, seconds = 0;
    if (std::istringstream(text) >> line.ion >> line.depthNm >> weight >> pathNm >> seconds) lines.push_back(line);
  }
  return lines;
}

// The names of the files in `dir` and its output folder, images left out.
std::set<std::string> WrittenFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = fs::relative(e.path(), dir).string();
    if (name.rfind("Tables/", 0) == 0 || name.rfind("pvm/", 0) == 0 || name == "out.txt" || name == "err.txt" || name == "load") continue;
    if (e.path().extension() == ".png" || e.path().extension() == ".ps") continue;
    names.insert(name);
  }
  return names;
}

// The live processes of morvex-mpi working in `dir`, with their ranks.
struct Rank {
  pid_t pid = 0;
  int rank = -1;
};

std::vector<Rank> MpiRanksIn(const std::string& dir) {
  std::vector<Rank> ranks;
  if (kMpiBinary == nullptr) return ranks;
  for (pid_t pid : ProgramProcesses(dir, kMpiBinary)) {
    Rank r{pid, -1};
    // Open MPI names each process's rank in its environment.
    std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
    for (std::string entry; std::getline(environ, entry, '\0');)
      if (entry.rfind("OMPI_COMM_WORLD_RANK=", 0) == 0) r.rank = std::stoi(entry.substr(21));
    ranks.push_back(r);
  }
  return ranks;
}

class MpiFarm : public Farm {
 protected:
  void SetUp() override {
    if (kMpiBinary == nullptr) GTEST_SKIP() << "morvex-mpi is not built: MPI was not found";
    Farm::SetUp();
  }

  void TearDown() override {
    if (kMpiBinary == nullptr) return;
    // A job that failed its test may have left ranks: they are this test's own.
    for (const Rank& r : MpiRanksIn(dir_.Path())) kill(r.pid, SIGKILL);
    Farm::TearDown();
  }

  std::string MpiCommand(const std::string& args) const {
    return env_ + kMpiEnv + kMpirun + "'" + std::string(kMpiBinary) + "' " + args;
  }
  // The time limit turns a hang into a failure.
  CommandResult RunMpi(const std::string& args = "in.txt") {
    return RunCommand(env_ + kMpiEnv + "timeout -s KILL 120 " + kMpirun + "'" + kMpiBinary + "' " + args, dir_.Path());
  }

  // mpirun started in the background on in.txt, its streams in out.txt and err.txt.
  pid_t StartMpiJob() {
    const std::string command = "exec env " + MpiCommand("in.txt") + " >out.txt 2>err.txt";
    const pid_t job = fork();
    if (job == 0) {
      if (chdir(dir_.Path().c_str()) != 0) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return job;
  }
  // Waits until the background job has merged `ions` ions; false when it ended first.
  bool Merging(pid_t job, size_t ions) {
    int raw = 0;
    return WaitFor([&] { return IonLines(ReadFile(dir_.File("out.txt"))).size() >= ions || waitpid(job, &raw, WNOHANG) == job; },
                   60s) &&
           IonLines(ReadFile(dir_.File("out.txt"))).size() >= ions;
  }
  // The exit status of the job once it has ended within `limit`, or -1 (the job then killed).
  static int EndOf(pid_t job, std::chrono::milliseconds limit) {
    int raw = 0;
    if (!WaitFor([&] { return waitpid(job, &raw, WNOHANG) == job; }, limit)) {
      kill(job, SIGKILL);
      waitpid(job, &raw, 0);
      return -1;
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

  // The same input run by the PVM farm with two workers in a folder of its own.
  CommandResult RunPvmBeside(const std::string& input) {
    std::filesystem::create_directory(pvmDir_.File("Tables"));
    std::filesystem::copy_file(dir_.File("Tables/EDT_Si"), pvmDir_.File("Tables/EDT_Si"));
    pvmDir_.Write("in.txt", kPrintIonLines + input);
    pvmDir_.Write("load", ThisHost() + " 2\n");
    return RunCommand(env_ + "'" + std::string(MORVEX_BINARY) + "' in.txt", pvmDir_.Path());
  }

  TempDir pvmDir_;
};

TEST_F(MpiFarm, ThreeRanksRunTwoSimulationsAndWriteWhatAPvmRunWrites) {
  const std::string input =
      "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nENERGY 3000\nRareEvent 0\nNumberOfImplants 12\n"
      "HSTFile[ b3k ]\nNextSimulation\nENERGY 2000\nNumberOfImplants 7\n";
  dir_.Write("in.txt", kPrintIonLines + input);
  const CommandResult mpi = RunMpi();
  ASSERT_EQ(mpi.status, 0) << mpi.err;

  // Both simulations ran on the same two workers, each with all its ions.
  const std::vector<IonLine> lines = IonLines(mpi.out);
  ASSERT_EQ(lines.size(), 19u) << mpi.out;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lines[i].ion, i + 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[12 + i].ion, i + 1);
  const size_t first = mpi.out.find("# Total slaves started : 2\n");
  ASSERT_NE(first, std::string::npos) << mpi.out;
  EXPECT_NE(mpi.out.find("# Total slaves started : 2\n", first + 1), std::string::npos);
  const std::string crossSections = ReadFile(dir_.File("CrossSectionMartin_vs_Energy"));
  EXPECT_EQ(std::count(crossSections.begin(), crossSections.end(), '\n'), 2);
  const std::string total = ReadFile(dir_.File("Total_time"));
  EXPECT_EQ(std::count(total.begin(), total.end(), '\n'), 1);

  const CommandResult pvm = RunPvmBeside(input);
  ASSERT_EQ(pvm.status, 0) << pvm.err;
  EXPECT_EQ(WrittenFiles(dir_.Path()), WrittenFiles(pvmDir_.Path()));
}

// Depths of one run's ions, from its per-ion lines.
std::vector<double> Depths(const std::string& out) {
  std::vector<double> depths;
  for (const IonLine& line : IonLines(out)) depths.push_back(line.depthNm);
  return depths;
}

TEST_F(MpiFarm, ProfilesAgreeWithAPvmRunWithinTheirStatistics) {
  // Independent seeds, no splitting: every ion is one record of weight one,
  // so each run's depth profile is a sample of the same distribution.
  constexpr int kIons = 800;
  const std::string body = "ENERGY 1500\nRareEvent 0\nNumberOfImplants " + std::to_string(kIons) + "\n";
  dir_.Write("in.txt", kPrintIonLines + body + "Seed1 4321\nSeed2 8765\n");
  const CommandResult mpi = RunMpi();
  ASSERT_EQ(mpi.status, 0) << mpi.err;
  const CommandResult pvm = RunPvmBeside(body);
  ASSERT_EQ(pvm.status, 0) << pvm.err;
  const std::vector<double> a = Depths(mpi.out), b = Depths(pvm.out);
  ASSERT_EQ(a.size(), static_cast<size_t>(kIons));
  ASSERT_EQ(b.size(), static_cast<size_t>(kIons));

  // Bins of equal count in the pooled sample; for two samples of equal size
  // sum (a - b)^2 / (a + b) over the bins is chi-square with bins - 1 degrees
  // of freedom. 27.88 is its 0.999 quantile for 9.
  constexpr int kBins = 10;
  constexpr double kChiSquare999For9 = 27.88;
  std::vector<double> pooled(a);
  pooled.insert(pooled.end(), b.begin(), b.end());
  std::sort(pooled.begin(), pooled.end());
  std::vector<double> edges;
  for (int k = 1; k < kBins; ++k) edges.push_back(pooled[pooled.size() * k / kBins]);
  const auto counts = [&](const std::vector<double>& depths) {
    std::vector<int> n(kBins, 0);
    for (double d : depths) ++n[std::upper_bound(edges.begin(), edges.end(), d) - edges.begin()];
    return n;
  };
  const std::vector<int> na = counts(a), nb = counts(b);
  double chiSquare = 0;
  int used = 0;
  for (int k = 0; k < kBins; ++k) {
    if (na[k] + nb[k] == 0) continue;
    chiSquare += std::pow(na[k] - nb[k], 2) / (na[k] + nb[k]);
    ++used;
  }
  EXPECT_EQ(used, kBins);
  EXPECT_LT(chiSquare, kChiSquare999For9);

  // The bins see a change of shape; a shift of the whole profile shows more
  // surely in the mean depths, within 3.29 standard errors (0.999, two-sided).
  const auto meanAndVarianceOfMean = [](const std::vector<double>& x) {
    double sum = 0, squares = 0;
    for (double v : x) sum += v;
    const double mean = sum / x.size();
    for (double v : x) squares += (v - mean) * (v - mean);
    return std::pair{mean, squares / (x.size() - 1) / x.size()};
  };
  const auto [meanA, varA] = meanAndVarianceOfMean(a);
  const auto [meanB, varB] = meanAndVarianceOfMean(b);
  EXPECT_LT(std::abs(meanA - meanB), 3.29 * std::sqrt(varA + varB)) << meanA << " nm against " << meanB << " nm";
}

TEST_F(MpiFarm, AFatalErrorOnAnyRankEndsTheJobWithItsMessageAndStatus) {
  struct Case {
    const char* what;
    const char* input;
    int status;
    const char* message;
  };
  // The master finds the input wrong before any worker reads it; only the
  // workers read the screening function that a specific potential names.
  const Case cases[] = {
      {"master", "NumberOfImplants 0\n", kStatusImplantCount, "the number of ions to simulate must be at least 1"},
      {"worker", "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nSpecificPotential 5 14 1\nNumberOfImplants 50\n", kCannotReadStatus,
       "I can't read the specific screening function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("in.txt", kPrintIonLines + c.input);
    const auto start = std::chrono::steady_clock::now();
    const CommandResult r = RunMpi();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(r.status, c.status & 0xff) << r.err;
    const size_t at = r.err.find(c.message);
    ASSERT_NE(at, std::string::npos) << r.err;
    if (std::string(c.what) == "master") {
      // The workers never read the input: the message comes once.
      EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << r.err;
    }
    EXPECT_TRUE(MpiRanksIn(dir_.Path()).empty());
  }
}

TEST_F(MpiFarm, AWorkerRankThatDiesEndsTheJobAndIsNamed) {
  dir_.Write("in.txt", kPrintIonLines + "NumberOfImplants 100000\nRareEvent 0\nENERGY 10000\n");
  const pid_t job = StartMpiJob();
  // Once ions are being merged, rank 1 is killed.
  ASSERT_TRUE(Merging(job, 3)) << ReadFile(dir_.File("err.txt"));
  pid_t worker = 0;
  for (const Rank& r : MpiRanksIn(dir_.Path()))
    if (r.rank == 1) worker = r.pid;
  ASSERT_GT(worker, 0);
  kill(worker, SIGKILL);

  const int status = EndOf(job, 15s);
  ASSERT_NE(status, -1) << "the job went on without its rank 1";
  EXPECT_NE(status, 0);
  const std::string err = ReadFile(dir_.File("err.txt"));
  // mpirun names the rank; the master's own line is passed on only while
  // mpirun still forwards its output, so it is not asked for.
  EXPECT_NE(err.find("rank 1"), std::string::npos) << err;
  EXPECT_TRUE(WaitFor([&] { return MpiRanksIn(dir_.Path()).empty(); }, 5s));
}

// SIGUSR1 to mpirun reaches every rank: the master ends the run as Ctrl-C
// does under PVM, the workers leave it to the master.
TEST_F(MpiFarm, SignalThroughMpirunEndsTheSimulationAndStillWritesTotalTime) {
  dir_.Write("in.txt", kPrintIonLines + "NumberOfImplants 2000000000\nRareEvent 0\nNextSimulation\n");
  const pid_t job = StartMpiJob();
  ASSERT_TRUE(Merging(job, 3)) << ReadFile(dir_.File("err.txt"));
  kill(job, SIGUSR1);
  EXPECT_EQ(EndOf(job, 30s), 0) << ReadFile(dir_.File("err.txt"));
  const std::string out = ReadFile(dir_.File("out.txt"));
  EXPECT_NE(out.find("Exiting MPI processes: be patient\n"), std::string::npos) << out;
  // The second simulation is skipped.
  const size_t first = out.find("# Total slaves started");
  EXPECT_EQ(out.find("# Total slaves started", first + 1), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Din.txt/.Histo1D.01_01")));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Total_time")));
}

}  // namespace
}  // namespace morvex
