// Runs every simulation of an input in this process (no farm), one after the
// other, so that each starts from the damage the earlier ones left, as in a
// run, and prints one line per simulation: the dose so far, the range moments
// of its ions, the fraction of them deeper than a given depth, and the damage
// profile's peak. For dose series and the validation report.
//
//   morvex-series INPUT DEEPER_NM SEED1 SEED2 [PROFILES]
//
// With PROFILES, the depth distribution of the ions at rest of simulation n
// goes to PROFILES.n: lower edge of each 1 nm bin and the fraction of the
// ions of the simulation in it.
// Columns: simulation, dose of the simulation and dose so far (cm^-2), ions,
// Rp, dRp (nm), skewness, kurtosis, fraction of the ions at rest deeper than
// DEEPER_NM, fraction at rest in the target, peak amorphous fraction and its
// depth (nm), the doses so far at which the peak bin first reached 10 % and
// 90 % (0 when not yet), and the number of batches that took a bin from below
// 10 % to above 90 % at once.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/crystal_frame.h"
#include "simulation/in_process_run.h"
#include "simulation/simulation.h"

namespace {

using namespace morvex;

constexpr int kProfileBins = 2000;  // 1 nm each; deeper ions share the last

struct Moments {
  double w = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, deeper = 0, all = 0;
  void Add(double nm, double weight, double deeperNm) {
    w += weight;
    s1 += weight * nm;
    s2 += weight * nm * nm;
    s3 += weight * nm * nm * nm;
    s4 += weight * nm * nm * nm * nm;
    if (nm > deeperNm) deeper += weight;
  }
};

struct Peak {
  double fraction = 0, depthNm = 0;
};

Peak PeakOf(const DamageProfile& d) {
  Peak p;
  for (int k = 0; k < VarHst::kBins; ++k) {
    const double f = d.defects.data[k] / d.amorphDensity;
    if (f > p.fraction) {
      p.fraction = f;
      p.depthNm = (k + 0.5) * d.defects.mAncho * 0.1;
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s INPUT DEEPER_NM SEED1 SEED2 [PROFILES]\n", argv[0]);
    return 2;
  }
  const double deeperNm = std::atof(argv[2]);
  std::fflush(stdout);
  const int savedOut = dup(1);
  FILE* report = fdopen(savedOut, "w");
  // The per-ion lines and reports of the run are not wanted here.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  auto* sim = new Simulation();
  StartInProcess(*sim, argv[1], 0, std::atoi(argv[3]), std::atoi(argv[4]));
  const int simulations = sim->simulations.NumberOfElements();
  double doseSoFar = 0.0, dose10 = 0.0, dose90 = 0.0;
  int jumps = 0;
  std::fprintf(report,
               "# sim dose dose_so_far ions Rp_nm dRp_nm skewness kurtosis deeper_fraction retained "
               "peak_fraction peak_nm dose_at_10%% dose_at_90%% jumps\n");
  for (int index = 0; index < simulations; ++index) {
    if (index > 0) BeginInProcess(*sim, index);
    const ImplantRecord& entry = sim->simulations.Goto(index + 1);
    const unsigned int ions = static_cast<unsigned int>(entry.NumberOfImplants);
    const double perIon = entry.dose / ions;
    Moments m;
    std::vector<double> profile(kProfileBins, 0.0);
    std::vector<float> before(VarHst::kBins);
    float width = 0.0f;
    RunIonsInProcess(*sim, ions, [&](const List<Atom>& batch) {
      for (const Atom& a : batch) {
        if (a.State < BACK_SCATTERED || a.State > ION_NOT_FOLLOWED) continue;
        m.all += a.Weight;
        if (a.State != IMPLANTED_ION) continue;
        const double nm = DepthOf(sim->model.frame, a.Abs) / 10.0;
        m.Add(nm, a.Weight, deeperNm);
        profile[std::clamp(static_cast<int>(nm), 0, kProfileBins - 1)] += a.Weight;
      }
      // The damage of this ion is in the profile already.
      DamageProfile& d = sim->tallies.damage;
      doseSoFar += perIon;
      const double peak = PeakOf(d).fraction;
      if (dose10 == 0.0 && peak >= 0.1) dose10 = doseSoFar;
      if (dose90 == 0.0 && peak >= 0.9) dose90 = doseSoFar;
      if (d.defects.mAncho == width) {
        for (int k = 0; k < VarHst::kBins; ++k) {
          if (before[k] < 0.1 * d.amorphDensity && d.defects.data[k] > 0.9 * d.amorphDensity) ++jumps;
        }
      }
      std::copy(d.defects.data, d.defects.data + VarHst::kBins, before.begin());
      width = d.defects.mAncho;
    });
    const double mean = m.s1 / m.w;
    const double var = m.s2 / m.w - mean * mean;
    const double sd = std::sqrt(std::max(var, 0.0));
    const double m3 = m.s3 / m.w - 3 * mean * m.s2 / m.w + 2 * mean * mean * mean;
    const double m4 = m.s4 / m.w - 4 * mean * m.s3 / m.w + 6 * mean * mean * m.s2 / m.w - 3 * std::pow(mean, 4);
    const Peak p = PeakOf(sim->tallies.damage);
    std::fprintf(report, "%d %.4g %.4g %u %.5g %.5g %.4g %.4g %.5g %.5g %.4g %.4g %.4g %.4g %d\n", index + 1,
                 entry.dose, doseSoFar, ions, mean, sd, m3 / (sd * sd * sd), m4 / (var * var), m.deeper / m.w,
                 m.w / m.all, p.fraction, p.depthNm, dose10, dose90, jumps);
    std::fflush(report);
    if (argc == 6) {
      FILE* out = std::fopen((std::string(argv[5]) + "." + std::to_string(index + 1)).c_str(), "w");
      if (out == nullptr) return 1;
      for (int k = 0; k < kProfileBins; ++k) std::fprintf(out, "%d %.6g\n", k, profile[k] / m.all);
      std::fclose(out);
    }
  }
  return 0;
}
