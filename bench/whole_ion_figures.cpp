// Whole-ion figures of merit: the mean depth and the straggle of implanted
// ions, with their standard errors, for a few reference implants run in this
// process (no farm). Used to see how a change of the collision physics moves
// ranges and channeling tails.
//
//   bench_whole_ion_figures <case> [ions] [seed1 seed2]
//
// Cases: b7 (B 15 keV, 7 degrees tilt, 22 twist into (100) Si), bamorphous
// (B 15 keV, 7 degrees into amorphous Si), as0 (As 15 keV along [100]).
// The nuclear tables are cached in MORVEX_FIGURE_TABLES (default
// /tmp/morvex-figure-tables/); the output folder goes to a temporary folder.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/crystal_frame.h"
#include "simulation/in_process_run.h"
#include "simulation/simulation.h"

namespace morvex {
namespace {

const char* kSpecies = "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAtom As 33 74.92 285\n";
const char* kSilicon =
    "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n";
const char* kWafer = "ABC 1 0 0\nFLAT 0 1 0\n";
// No rare-event splitting (one record per ion), no damage turning the
// crystal, recoils not followed: every ion meets the same target.
const char* kCommon =
    "ENERGY 15000\nTemperature 300\nDivergence 0\nDose 1e13\nRareEvent 0\n"
    "AmorphizationDensity 1e40\nLevelOfSimulation 1\nNumberOfImplants 1000000\n";

struct Case {
  const char* name;
  const char* what;
  std::string input;
};

bool FindCase(const std::string& name, Case& c) {
  const std::string base = std::string(kSpecies) + kSilicon + kWafer + kCommon;
  if (name == "b7") {
    c = {"b7", "B 15 keV, 7 deg tilt 22 deg twist, (100) Si", base + "Tha 7\nPhi 22\nProjectiles 1 0\n"};
  } else if (name == "bamorphous") {
    c = {"bamorphous", "B 15 keV, 7 deg, amorphous Si", "Amorphous 2\n" + base + "Tha 7\nPhi 22\nProjectiles 1 0\n"};
  } else if (name == "as0") {
    c = {"as0", "As 15 keV, 0 deg, (100) Si", base + "Tha 0\nPhi 0\nProjectiles 3 0\n"};
  } else {
    return false;
  }
  return true;
}

// Running sums of a sample up to the fourth moment.
struct Moments {
  double n = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  void Add(double x) {
    n += 1;
    s1 += x;
    s2 += x * x;
    s3 += x * x * x;
    s4 += x * x * x * x;
  }
  double Mean() const { return s1 / n; }
  double Variance() const { return s2 / n - Mean() * Mean(); }
  double Sd() const { return std::sqrt(std::max(0.0, Variance())); }
  double MeanError() const { return Sd() / std::sqrt(n); }
  // Standard error of the standard deviation from the fourth central moment.
  double SdError() const {
    const double m = Mean();
    const double m4 = s4 / n - 4 * m * s3 / n + 6 * m * m * s2 / n - 3 * m * m * m * m;
    const double v = Variance();
    return std::sqrt(std::max(0.0, (m4 - v * v) / n)) / (2.0 * Sd());
  }
};

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  Case c;
  if (argc < 2 || !FindCase(argv[1], c)) {
    std::fprintf(stderr, "usage: %s b7|bamorphous|as0 [ions] [seed1 seed2]\n", argv[0]);
    return 2;
  }
  const unsigned int ions = argc > 2 ? static_cast<unsigned int>(std::atoi(argv[2])) : 1000;
  const int seed1 = argc > 4 ? std::atoi(argv[3]) : 1802;
  const int seed2 = argc > 4 ? std::atoi(argv[4]) : 9373;

  const char* cache = std::getenv("MORVEX_FIGURE_TABLES");
  std::string tables = cache != nullptr ? cache : "/tmp/morvex-figure-tables/";
  if (tables.back() != '/') tables += '/';
  std::filesystem::create_directories(tables);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MORVEX_SOURCE_DIR) + "/Tables")) {
    const auto target = std::filesystem::path(tables) / entry.path().filename();
    std::error_code ec;
    if (entry.path().extension() == ".den" && !std::filesystem::exists(target))
      std::filesystem::copy_file(entry.path(), target, ec);
  }
  setenv("TABLES3DDIR", tables.c_str(), 1);
  setenv("EDTDIR", tables.c_str(), 1);

  char work[] = "/tmp/morvex-figures-XXXXXX";
  if (mkdtemp(work) == nullptr) return 1;
  std::filesystem::current_path(work);
  std::ofstream(std::string(work) + "/in.txt") << c.input;

  // The report and the table makers' messages are not wanted here.
  std::fflush(stdout);
  const int savedOut = dup(1);
  std::freopen("/dev/null", "w", stdout);
  Simulation* sim = new Simulation();
  StartInProcess(*sim, "in.txt", 0, seed1, seed2);

  Moments depth;
  double beyond100nm = 0, backscattered = 0, other = 0, path = 0;
  const auto start = std::chrono::steady_clock::now();
  RunIonsInProcess(*sim, ions, [&](const List<Atom>& batch) {
    for (const Atom& a : batch) {
      if (a.State == IMPLANTED_ION) {
        const double z = DepthOf(sim->model.frame, a.Abs) / 10.0;  // nm
        depth.Add(z);
        if (z > 100.0) beyond100nm += 1;
        path += a.Path;
      } else if (a.State == BACK_SCATTERED) {
        backscattered += 1;
      } else if (a.State == OUTSIDE_ION || a.State == ION_NOT_FOLLOWED) {
        other += 1;
      }
    }
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fflush(stdout);
  dup2(savedOut, 1);

  const double partners = static_cast<double>(sim->engine.PartnerTotal);
  std::printf("%-11s %-46s ions %u  depth %.2f +- %.2f nm  straggle %.2f +- %.2f nm  beyond 100 nm %.1f %%"
              "  backscattered %.0f  other %.0f  partners/nm %.3f  repeated %d  %.1f s\n",
              c.name, c.what, ions, depth.Mean(), depth.MeanError(), depth.Sd(), depth.SdError(),
              100.0 * beyond100nm / depth.n, backscattered, other, partners / (path / 10.0),
              sim->engine.RepeatedPartners, seconds);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
