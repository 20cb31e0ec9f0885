// Whole ions through the batch loop in one process, without a farm: ions per
// CPU second and collision and flight steps per ion, for a crystalline target
// (tilted and along the channel) and an amorphous layer, with the ions alone
// and with full cascades.
//
// Every case runs in a child process of its own, since a process holds one
// target; the tables are cached in bench-tables/ next to this program, so the
// first run builds them (minutes) and later runs read them.
//   MORVEX_BENCH_IONS   ions per case (default 200)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "simulation/in_process_run.h"

namespace morvex {
namespace {

const char* kSilicon =
    "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAtom As 33 74.92 285\n"
    "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\nABC 1 0 0\nFLAT 0 1 0\n";

// Ion, energy and direction of an implant, without splitting so that the
// counts are per real ion; the damage never turns the crystal amorphous.
struct Implant {
  const char* name;
  const char* beam;
  bool amorphousLayer;
  const char* model = "";  // keywords of the amorphous model
};

const Implant kImplants[] = {
    {"B 15 keV 7deg (100) Si", "Projectiles 1 0\nENERGY 15000\nMiller 0\nTha 7\nPhi 22\n", false},
    {"B 15 keV amorphous Si", "Projectiles 1 0\nENERGY 15000\nMiller 0\nTha 7\nPhi 22\n", true},
    {"As 15 keV 0deg (100) Si", "Projectiles 3 0\nENERGY 15000\nMiller 0\nTha 0\nPhi 0\nDivergence 0\n", false},
    // The amorphous layer as the crystal turned at random, as before the random medium.
    {"B 15 keV amorphous Si, turned crystal", "Projectiles 1 0\nENERGY 15000\nMiller 0\nTha 7\nPhi 22\n", true,
     "TurnedAmorphous On\n"},
};

// What a child reports back through its pipe.
struct CaseFigures {
  double seconds = 0;
  double ions = 0;
  double collisionSteps = 0;
  double flightSteps = 0;
  double records = 0;
};

std::string TablesFolder() {
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::filesystem::path tables = self / "bench-tables";
  std::filesystem::create_directories(tables);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MORVEX_SOURCE_DIR) + "/Tables")) {
    if (entry.path().extension() != ".den") continue;
    std::error_code ec;
    std::filesystem::copy_file(entry.path(), tables / entry.path().filename(),
                               std::filesystem::copy_options::skip_existing, ec);
  }
  return tables.string() + "/";
}

// The CPU time of this process: the machine is shared, and a case's own CPU
// seconds are steadier than the wall clock.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Runs one case in this (child) process and returns its figures.
CaseFigures RunCase(const Implant& implant, int level, unsigned int ions) {
  const std::string folder = std::filesystem::temp_directory_path() / ("morvex-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  {
    std::ofstream in("in.txt");
    in << kSilicon << implant.beam << "Dose 1e13\nAmorphizationDensity 1e40\nRareEvent 0\n"
       << "NumberOfImplants " << ions << "\nLevelOfSimulation " << level << "\n"
       << (implant.amorphousLayer ? "Amorphous 2\n" : "") << implant.model;
  }
  // The report and the periodic files are not what is measured.
  if (!std::freopen("/dev/null", "w", stdout)) std::exit(1);
  Simulation sim;
  StartInProcess(sim, "in.txt", 0, 1802, 9373);
  CaseFigures figures;
  const double start = CpuSeconds();
  RunIonsInProcess(sim, ions, [&](const List<Atom>& batch) { figures.records += batch.NumberOfElements(); });
  figures.seconds = CpuSeconds() - start;
  figures.ions = ions;
  figures.collisionSteps = static_cast<double>(sim.counters().stepCounts.collisions);
  figures.flightSteps = static_cast<double>(sim.counters().stepCounts.flights);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return figures;
}

void WholeIons(benchmark::State& state) {
  const Implant& implant = kImplants[state.range(0)];
  const int level = static_cast<int>(state.range(1));
  const char* env = std::getenv("MORVEX_BENCH_IONS");
  const unsigned int ions = env ? static_cast<unsigned int>(std::atoi(env)) : 200u;
  const std::string tables = TablesFolder();
  setenv("TABLES3DDIR", tables.c_str(), 1);
  setenv("EDTDIR", tables.c_str(), 1);
  state.SetLabel(std::string(implant.name) + (level == 1 ? ", ions only" : ", full cascades"));

  CaseFigures total;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const CaseFigures figures = RunCase(implant, level, ions);
      const ssize_t written = write(channel[1], &figures, sizeof(figures));
      _exit(written == static_cast<ssize_t>(sizeof(figures)) ? 0 : 1);
    }
    close(channel[1]);
    CaseFigures figures;
    const ssize_t got = read(channel[0], &figures, sizeof(figures));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof(figures)) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the case's process failed");
      return;
    }
    state.SetIterationTime(figures.seconds);
    total.seconds += figures.seconds;
    total.ions += figures.ions;
    total.collisionSteps += figures.collisionSteps;
    total.flightSteps += figures.flightSteps;
    total.records += figures.records;
  }
  state.counters["ions/cpu_s"] = total.ions / total.seconds;
  state.counters["collisions/ion"] = total.collisionSteps / total.ions;
  state.counters["flights/ion"] = total.flightSteps / total.ions;
  state.counters["records/ion"] = total.records / total.ions;
}

BENCHMARK(WholeIons)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->ArgNames({"implant", "level"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace morvex
