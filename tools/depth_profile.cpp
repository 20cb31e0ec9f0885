// Depth profile of whole ions for one of three reference implants, run in
// this process (no farm): the fraction of ions per 5 nm depth bin with its
// standard error, and the fraction that did not come to rest in the target.
// Built against any tree's library by tools/record-depth-profiles.sh.
//
//   depth_profile <case> <ions> <seed1> <seed2>
//
// Cases: b7 (B 15 keV, 7 deg tilt 22 twist into (100) Si), bamorphous (the same
// into amorphous Si), as0 (As 15 keV along [100]); ions only, at 300 K.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/crystal_frame.h"
// Older trees, such as the one the stored profiles come from, kept these in src/run.
#if __has_include("simulation/in_process_run.h")
#include "simulation/in_process_run.h"
#include "simulation/simulation.h"
#else
#include "run/in_process_run.h"
#include "run/simulation.h"
#endif

namespace {

constexpr double kBinNm = 5.0;
constexpr int kBins = 80;  // 0 to 400 nm; deeper ions share the last bin

const char* kTarget =
    "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAtom As 33 74.92 285\n"
    "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\nABC 1 0 0\nFLAT 0 1 0\n"
    "ENERGY 15000\nTemperature 300\nDivergence 0\nDose 1e13\nRareEvent 0\n"
    "AmorphizationDensity 1e40\nLevelOfSimulation 1\nNumberOfImplants 100000000\n";

bool CaseInput(const std::string& name, std::string& input) {
  if (name == "b7") input = std::string(kTarget) + "Tha 7\nPhi 22\nProjectiles 1 0\n";
  else if (name == "bamorphous") input = std::string("Amorphous 2\n") + kTarget + "Tha 7\nPhi 22\nProjectiles 1 0\n";
  else if (name == "as0") input = std::string(kTarget) + "Tha 0\nPhi 0\nProjectiles 3 0\n";
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morvex;
  std::string input;
  if (argc != 5 || !CaseInput(argv[1], input)) {
    std::fprintf(stderr, "usage: %s b7|bamorphous|as0 ions seed1 seed2\n", argv[0]);
    return 2;
  }
  const unsigned int ions = static_cast<unsigned int>(std::atoi(argv[2]));
  const char* tables = std::getenv("TABLES3DDIR");
  if (tables == nullptr) {
    std::fprintf(stderr, "TABLES3DDIR and EDTDIR must name the tables folder (with a final /)\n");
    return 2;
  }
  char work[] = "/tmp/morvex-profile-XXXXXX";
  if (mkdtemp(work) == nullptr) return 1;
  std::filesystem::current_path(work);
  std::ofstream("in.txt") << input;

  std::fflush(stdout);
  const int savedOut = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  Simulation* sim = new Simulation();
  StartInProcess(*sim, "in.txt", 0, std::atoi(argv[3]), std::atoi(argv[4]));
  std::vector<double> counts(kBins + 1, 0.0);  // the last: not at rest in the target
  double total = 0;
  RunIonsInProcess(*sim, ions, [&](const List<Atom>& batch) {
    for (const Atom& a : batch) {
      if (a.State < BACK_SCATTERED || a.State > ION_NOT_FOLLOWED) continue;
      total += 1;
      if (a.State != IMPLANTED_ION) {
        counts[kBins] += 1;
        continue;
      }
#if defined(MORVEX_GLOBAL_FRAME)  // trees whose crystal frame was a global
      const double nm = DepthOf(gCrystalFrame, a.Abs) / 10.0;
#else
      const double nm = DepthOf(sim->model.frame, a.Abs) / 10.0;
#endif
      int bin = static_cast<int>(std::floor(nm / kBinNm));
      if (bin < 0) bin = 0;
      if (bin >= kBins) bin = kBins - 1;
      counts[bin] += 1;
    }
  });
  std::fflush(stdout);
  dup2(savedOut, 1);
  std::printf("# %s, %.0f ions, seeds %s %s: lower edge (nm, -1 for not at rest), fraction, standard error\n",
              argv[1], total, argv[3], argv[4]);
  for (int i = 0; i <= kBins; ++i) {
    const double p = counts[i] / total;
    std::printf("%g %.8g %.8g\n", i < kBins ? i * kBinNm : -1.0, p, std::sqrt(p * (1 - p) / total));
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
