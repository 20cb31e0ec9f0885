/*
 * Computes the electronic stopping force of an ion as the stopping of a proton in an electron gas
 * times the square of the ion's effective charge Z1·gamma, where gamma comes from one of four
 * ionization models. STP tabulates the chosen stopping model per projectile and layer on a 300 ×
 * 2750 grid of rs and velocity, reading the grid from a binary file or computing it and writing it
 * there. Lookups interpolate bilinearly, four points at a time with AVX2 where available. The
 * models must be set with SetModels before any table is made, because the table file name and its
 * contents depend on them.
 */
#include "physics/stopping.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "core/atom.h"
#include "core/check.h"
#include "core/exit_status.h"
#include "core/large_table.h"
#include "core/wide_vectors.h"
#include "physics/binary_table.h"
#include "physics/table3d.h"
#include "target/layer_record.h"

namespace morvex {

namespace {

// One hartree per bohr, the atomic unit of force, is about 51.42 eV per angstrom.
constexpr double kHartreePerBohrInEvPerAngstrom = 51.42;
// Fermi wave number kF = (9 pi / 4)^(1/3) / rs, 1/bohr.
constexpr double kFermiWaveNumberTimesRs = 1.919158292678;
// chi^2 = 1 / (pi kF) = 0.16586 rs.
constexpr double kChiSquaredPerRs = 0.1658591099016;
// e, used in ProtonStopping's switch velocity sqrt(wp·e/2).
constexpr double kEuler = 2.718281828;
// 8 × 300 × 2750 = 6,600,000 bytes per table.
constexpr std::size_t kStoppingTableBytes = sizeof(double) * STP::kRows * STP::kColumns;

// The ionization formulas go negative at small y (CGJ below y = 0.07, for example), so their
// result is floored at 0.
double Clamped(double q) { return q < 0.0 ? 0.0 : q; }

}  // namespace

double ZBLIonization(double y) {
  return Clamped(1.0 - std::exp(0.803 * std::pow(y, 0.3) - 1.3167 * std::pow(y, 0.6) - 0.38157 * y -
                                0.008983 * y * y));
}

double BKIonization(double y) { return Clamped(1.0 - std::exp(-0.92 * y)); }

double CGJIonization(double y) { return Clamped(1.0 - std::exp(-0.95 * (y - 0.07))); }

// The two branches nearly meet at y = 0.6: 1.1111111 × 0.36 = 0.400 below and 1 − exp(−0.5034) ≈
// 0.395 above.
double MPIonization(double y) {
  return Clamped(y >= 0.6 ? 1.0 - std::exp(-2.0 * (y - 0.3483)) : 1.1111111 * y * y);
}

// Example for rs = 2: chi2 = 0.332, kF = 0.960 and wp = sqrt(3/8) = 0.612, so the high-velocity
// cap applies from v = sqrt(0.612 × 0.5 × 2.718) ≈ 0.91.
double ProtonStopping(double v, double rs) {
  const double chi2 = kChiSquaredPerRs * rs;
  const double kF = kFermiWaveNumberTimesRs / rs;
  const double wp = std::sqrt(3.0 / (rs * rs * rs));  // plasma frequency, hartree
  const double g = 1.0 / (1.0 - chi2 / 3.0);
  // Friction coefficient of the low-velocity (linear in v) branch.
  double D = 1.644 * std::exp(-(rs - 2.197) * (rs - 2.197) * 0.06329113924050632) * g * g *
             (std::log((1.0 + 2.0 * chi2 / 3.0) / chi2) - (1.0 - chi2 / 3.0) / (1.0 + 2.0 * chi2 / 3.0)) *
             0.21220659076148535 * kF;
  // Above the switch velocity the Bethe-like high-velocity branch caps it.
  if (v >= std::sqrt(wp * 0.5 * kEuler)) {
    // Apply the smaller of the two coefficients, so the linear friction is never exceeded above
    // the switch velocity.
    const double B = std::log(2.0 * v * v / wp) * wp * wp * kF / (v * v * v);
    D = std::min(D, B);
  }
  // D × v / kF, converted to eV/A: linear in v wherever the friction branch holds.
  return D * kHartreePerBohrInEvPerAngstrom * v / kF;
}

double EffectiveChargeStopping(double v, double Z1, double rs, double kE, double rE, int ionization) {
  const double Sp = ProtonStopping(v, rs);
  // Projectiles with Z1 below 2 (hydrogen, or 0) skip the effective-charge scaling.
  if (Z1 < 2.0) return Sp;
  // Velocity of the ion relative to the electrons that screen it.
  double vr;
  // kE is the Fermi velocity in atomic units. The two branches agree at v = kE: both give 1.2 kE,
  // since 0.75 × (1 + 2/3 − 1/15) = 1.2.
  if (kE < v) {
    vr = v * (1.0 + 0.2 * kE * kE / (v * v));
  } else {
    const double u = v / kE;
    vr = 0.75 * kE * (1.0 + (2.0 / 3.0) * u * u - (1.0 / 15.0) * u * u * u * u);
  }
  // Reduced velocity relative to the Bohr velocity of the ion's electrons, v/Z1^(2/3).
  const double y = vr / std::pow(Z1, 0.6666666);
  const double q = IonizationModels[ionization].function(y);
  const double N = 1.0 - q;  // fraction of bound electrons
  // A fully stripped ion (q = 1) has N = 0, hence J = 0 and gamma = q = 1, so the result is
  // Sp·Z1².
  const double J = 0.4801 * std::pow(N, 0.666666) / (std::pow(Z1, 0.333333) * (1.0 - 0.143 * N)) * 4.0 / rE;
  const double gamma = q + 0.5 * N * std::log(1.0 + J * J);
  return Sp * (Z1 * gamma) * (Z1 * gamma);
}

// Screens with the local gas, so rs0 does not enter the force; the table file name still carries
// rs0.
double LocalDensityStopping(double v, double Z1, double rs, const StoppingContext& c) {
  return EffectiveChargeStopping(v, Z1, rs, kFermiWaveNumberTimesRs / rs, rs, c.ionization);
}

// Screens with the layer's mean gas (rs0) while the proton stopping still uses the local rs.
double MeanDensityStopping(double v, double Z1, double rs, const StoppingContext& c) {
  return EffectiveChargeStopping(v, Z1, rs, kFermiWaveNumberTimesRs / c.rs0, c.rs0, c.ionization);
}

double NoStopping(double, double, double, const StoppingContext&) { return 0.0; }

// The index of each entry is written into the table file names, so reordering the entries would
// give old files a different meaning.
const StoppingModelEntry StoppingModels[kNumberOfStoppingModels] = {
    {"None", "No stopping", NoStopping},
    {"ZBL", "BK stopping", LocalDensityStopping},
    {"Our", "Our model", MeanDensityStopping},
    {"?", "This help", NoStopping},
};

const IonizationModelEntry IonizationModels[kNumberOfIonizationModels] = {
    {"ZBL", "ZBL ionization", ZBLIonization},
    {"BK", "BK  ionization", BKIonization},
    {"CGJ", "CGJ ionization", CGJIonization},
    {"MP", "MP  ionization", MPIonization},
};

STP::~STP() { FreeTables(); }

namespace {

#if defined(MORVEX_HAS_AVX2_PATH)
// (low[0], low[1], high[0], high[1])
__attribute__((target("avx2"))) inline __m256d TwoPairs(const double* low, const double* high) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}

// The bilinear lookup with its slope for the four points v[0..3], rs[0..3],
// operation for operation as InterpolateWithSlope does it; false, with
// nothing written, when a point lies beyond the table.
__attribute__((target("avx2"))) bool FourInTable(const double* t, const double* v, const double* rs,
                                                 double* force, double* slope) {
  const __m256d V = _mm256_loadu_pd(v), R = _mm256_loadu_pd(rs);
  // Truncation picks the cell: with rs = 1.85 and v = 0.5, i = 92 and j = 250, which gives fr =
  // 0.5 and fv = 0 further down.
  const __m128i i = _mm256_cvttpd_epi32(_mm256_mul_pd(R, _mm256_set1_pd(50.0)));
  const __m128i j = _mm256_cvttpd_epi32(_mm256_mul_pd(V, _mm256_set1_pd(500.0)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i beyond = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(STP::kRows - 2)), _mm_cmpgt_epi32(zero, i)),
      _mm_or_si128(_mm_cmpgt_epi32(j, _mm_set1_epi32(STP::kColumns - 2)), _mm_cmpgt_epi32(zero, j)));
  // If any one of the four points is outside the table, the whole group returns false, so the
  // caller can redo each point on the scalar path.
  if (!_mm_testz_si128(beyond, beyond)) return false;
  // kColumns × 0.1818… equals 500 and kRows × 0.1666… equals 50. These are written as products to
  // copy the scalar code's rounding exactly.
  const __m256d fv = _mm256_sub_pd(
      _mm256_mul_pd(_mm256_mul_pd(V, _mm256_set1_pd(STP::kColumns)), _mm256_set1_pd(0.18181818181818182)),
      _mm256_cvtepi32_pd(j));
  const __m256d fr = _mm256_sub_pd(
      _mm256_mul_pd(_mm256_mul_pd(R, _mm256_set1_pd(STP::kRows)), _mm256_set1_pd(0.16666666666666666)),
      _mm256_cvtepi32_pd(i));
  // The largest offset, 298 × 2750 + 2748 = 822,248, fits in an int.
  alignas(16) int at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at),
                  _mm_add_epi32(_mm_mullo_epi32(i, _mm_set1_epi32(STP::kColumns)), j));
  // Each point's two neighbours in velocity, of its row and of the next,
  // turned into the four corners of the four points.
  const __m256d r0a = TwoPairs(t + at[0], t + at[2]), r0b = TwoPairs(t + at[1], t + at[3]);
  const __m256d r1a = TwoPairs(t + at[0] + STP::kColumns, t + at[2] + STP::kColumns);
  const __m256d r1b = TwoPairs(t + at[1] + STP::kColumns, t + at[3] + STP::kColumns);
  const __m256d r00 = _mm256_unpacklo_pd(r0a, r0b), r01 = _mm256_unpackhi_pd(r0a, r0b);
  const __m256d r10 = _mm256_unpacklo_pd(r1a, r1b), r11 = _mm256_unpackhi_pd(r1a, r1b);
  const __m256d d0 = _mm256_sub_pd(r01, r00), d1 = _mm256_sub_pd(r11, r10);
  const __m256d a = _mm256_add_pd(r00, _mm256_mul_pd(fv, d0));
  const __m256d b = _mm256_add_pd(r10, _mm256_mul_pd(fv, d1));
  // The slope is the velocity difference interpolated across rs, divided by the 0.002 step (×
  // 500).
  _mm256_storeu_pd(force, _mm256_add_pd(a, _mm256_mul_pd(fr, _mm256_sub_pd(b, a))));
  _mm256_storeu_pd(slope, _mm256_mul_pd(_mm256_add_pd(d0, _mm256_mul_pd(fr, _mm256_sub_pd(d1, d0))),
                                        _mm256_set1_pd(1.0 / STP::kVelocityStep)));
  return true;
}
#endif

}  // namespace

void STP::InterpolateAlong(const double* t, double Z1, double rs0, const PointsAlong& points) const {
  // Inlined: the two points past the last four take it on every path.
  auto alone = [&](int n) __attribute__((always_inline)) {
    const ForceAndSlope here = InterpolateWithSlope(t, points.v[n], Z1, points.rs[n], rs0);
    points.force[n] = here.force;
    points.slope[n] = here.slope;
    points.tabulated[n] = here.tabulated;
  };
  int n = 0;
#if defined(MORVEX_HAS_AVX2_PATH)
  if (kWideVectors) {
    // A group of four with any point outside the table is redone point by point. The count % 4
    // points left at the end also go through alone.
    for (; n + 4 <= points.count; n += 4) {
      if (FourInTable(t, points.v + n, points.rs + n, points.force + n, points.slope + n)) {
        points.tabulated[n] = points.tabulated[n + 1] = points.tabulated[n + 2] = points.tabulated[n + 3] = true;
        continue;
      }
      for (int k = n; k < n + 4; ++k) alone(k);
    }
  }
#endif
  for (; n < points.count; ++n) alone(n);
}

double STP::ModelStopping(double v, double Z1, double rs, double rs0) const {
  return StoppingModels[models_.stopping].function(v, Z1, rs, StoppingContext{models_.ionization, rs0});
}

std::string STP::FileName(int z, double rs0) const {
  char name[96];
  // Example: z = 15 with models 2 and 1 and rs0 1.70 gives "InelNonLocal15_02_01_1.70.dat". Values
  // of rs0 that round alike to two decimals share a file.
  std::snprintf(name, sizeof name, "InelNonLocal%02d_%02d_%02d_%04.2f.dat", z, models_.stopping,
                models_.ionization, rs0);
  return std::string(TablesDirectory()) + name;
}

const double* STP::Table(int z, int layer, double rs0) {
  MORVEX_CHECK_NAMED(z >= 0 && z < kMaxZ && layer >= 0 && layer < kMaxLayers, "0 <= Z1 < 104 && 0 <= layer < 5",
                     "stopping.cpp");
  // A filled slot is returned whatever rs0 is passed, so a different RS0 for the same z and layer
  // only takes effect after FreeTables.
  if (tables_[z][layer] != nullptr) return tables_[z][layer];
  // A path's points read the table at scattered rs: with ordinary pages each
  // lookup's two rows (22 KB apart) needed their own address translations.
  double* t = static_cast<double*>(AllocateLargeTable(kStoppingTableBytes));
  if (t == nullptr) Fatal(kNoMemoryStatus, "#Error: STP::Stopping, No memory\n");
  const std::string path = FileName(z, rs0);
  bool complete = false;
  // An open but incomplete file is regenerated and overwritten. A file that cannot be opened is
  // generated silently.
  const bool opened = ReadBinaryTable(path, t, kStoppingTableBytes, complete);
  if (opened && complete) {
    std::cerr << "# Reading " << path << std::endl;
  } else {
    if (opened) std::cerr << "# Ignoring " << path << ": not a complete stopping table, making it again" << std::endl;
    std::cerr << "# Generating non-local inelastic stopping table Z = " << z;
    const auto start = std::chrono::steady_clock::now();
    // Row i holds rs = 0.001 + 0.02 i and column j holds v = 0.001 + 0.002 j.
    for (int i = 0; i < kRows; ++i) {
      const double rs = kFirstAbscissa + kRsStep * i;
      double* row = t + i * kColumns;
      for (int j = 0; j < kColumns; ++j) row[j] = ModelStopping(kFirstAbscissa + kVelocityStep * j, z, rs, rs0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char done[48];
    std::snprintf(done, sizeof done, ": 100%% in %.1f s", seconds);
    std::cerr << done << std::endl;
    // A table that cannot be saved ends the run, even though it is already filled in memory.
    if (!WriteBinaryTable(path, t, kStoppingTableBytes)) {
      Fatal(kCannotWriteStatus, "# Error, STP::Stopping, Can't write in " + std::string(path) + "\n");
    }
  }
  tables_[z][layer] = t;
  return t;
}

void STP::FreeTables() {
  for (auto& row : tables_)
    for (double*& t : row) {
      std::free(t);
      // Resetting to null lets the next Table call read or make the table again.
      t = nullptr;
    }
}

namespace {

// The text without the blank the input reader ends every text with.
std::string WithoutReaderBlank(const char* text) {
  std::string s(text);
  // Removes only the last character; an empty text stays empty.
  if (!s.empty()) s.pop_back();
  return s;
}

// Index of the entry named `name`; an unknown name lists the entries from the last down and ends the run.
template <class Entry, int N>
int ModelIndex(const char* name, const Entry (&entries)[N], const char* kind, int status) {
  // Names must match exactly, including case.
  for (int i = 0; i < N; ++i)
    if (std::strcmp(name, entries[i].name) == 0) return i;
  std::ostringstream m;
  m << "# The " << kind << " you can select are:\n";
  // Fatal ends the run, so no index is returned after the listing.
  for (int i = N - 1; i >= 0; --i) m << "# " << entries[i].name << "\n#  " << entries[i].description << "\n";
  Fatal(status, m.str());
}

}  // namespace

ElectronicModels SelectElectronicModels(const char* stoppingText, const char* ionizationText, int verbose) {
  ElectronicModels m;
  const std::string stopping = WithoutReaderBlank(stoppingText);
  m.stopping = ModelIndex(stopping.c_str(), StoppingModels, "stopping", kUnknownStoppingModelStatus);
  if (verbose) std::cout << " Using " << stopping << " for stopping. " << StoppingModels[m.stopping].description << "\n";
  const std::string ionization = WithoutReaderBlank(ionizationText);
  m.ionization = ModelIndex(ionization.c_str(), IonizationModels, "ionization", kUnknownIonizationModelStatus);
  if (verbose)
    std::cout << " Using " << ionization << " as ionization. " << IonizationModels[m.ionization].description << "\n";
  return m;
}

void CheckStoppingSpecies(const List<Species>& species) {
  for (const Species& s : species) {
    // Atomic numbers 0 to 103 are accepted, matching the table slots.
    if (s.Z >= 0 && s.Z < STP::kMaxZ) continue;
    char message[300];
    std::snprintf(message, sizeof message,
                  "# Error: STP, the species %s has atomic number %d, beyond the electronic stopping tables "
                  "(atomic numbers 0 to %d); use a lighter element or leave it out of the input\n",
                  s.SymbolText(), static_cast<int>(s.Z), STP::kMaxZ - 1);
    Fatal(kBeyondElectronicTables, message);
  }
}

void MakeStoppingTables(STP& tables, const List<ImplantRecord>& simulations, const List<Species>& species,
                        int layerCount) {
  tables.FreeTables();
  // At least one layer is built, and no more than the table has slots.
  const int layers = std::clamp(layerCount, 1, kMaxLayers);
  for (const ImplantRecord& entry : simulations) {
    for (int p = 0; p < 10; ++p) {
      int index = entry.projectiles[p];
      // A zero first projectile means the entry has no list and falls back to the implanted atom.
      // A later zero ends the list of at most 10.
      if (p == 0 && index == 0) index = entry.implantedAtom;  // no list: the implanted atom
      if (index == 0) break;
      const int z = species.Goto(index).Z;
      for (int layer = 0; layer < layers; ++layer) tables.Table(z, layer, entry.RS0[layer]);
    }
    // The tables are freed after each simulation, so the next one with other RS0 values makes its
    // own. Only the files remain.
    tables.FreeTables();
  }
}

}  // namespace morvex
