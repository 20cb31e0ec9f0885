// Non-local electronic stopping: the stopping force of an ion in an electron
// gas (proton stopping times the square of the ion's effective charge), with
// its choice of models, tabulated per projectile and layer over velocity and
// one-electron radius. Velocities in Bohr velocities, rs in bohr, forces in eV/A.
#pragma once

#include <string>

#include "core/atom.h"
#include "core/check.h"
#include "core/list.h"
#include "input/implant_record.h"

namespace morvex {

// The chosen electronic models of the run: indexes of StoppingModels and IonizationModels.
struct ElectronicModels {
  int stopping = 2;
  int ionization = 1;
};

// What a stopping model reads besides the local electron gas: the ionization
// model and the mean one-electron radius RS0 (bohr) of the layer.
struct StoppingContext {
  int ionization = 1;
  double rs0 = 1.8;
};

// A stopping model: force in eV/A at velocity v (Bohr velocities) and rs (bohr).
using StoppingFunction = double (*)(double v, double Z1, double rs, const StoppingContext& c);
// An ionization model: ionized fraction q of the ion at reduced velocity y.
using IonizationFunction = double (*)(double y);

struct StoppingModelEntry {
  char name[10];
  char description[82];
  StoppingFunction function;
};

struct IonizationModelEntry {
  char name[10];
  char description[82];
  IonizationFunction function;
};

constexpr int kNumberOfStoppingModels = 4;
constexpr int kNumberOfIonizationModels = 4;
// Index order is part of the table file names.
extern const StoppingModelEntry StoppingModels[kNumberOfStoppingModels];
extern const IonizationModelEntry IonizationModels[kNumberOfIonizationModels];

// Ionization fractions, each clamped below at 0.
double ZBLIonization(double y);
double BKIonization(double y);
double CGJIonization(double y);
double MPIonization(double y);

// Stopping of a proton in an electron gas of radius rs, eV/A.
double ProtonStopping(double v, double rs);
// Proton stopping at the local rs times (Z1 gamma)^2, gamma the effective charge
// fraction of an ion screened by an electron gas of Fermi wave number kE (1/bohr)
// and radius rE (bohr), with the ionization model `ionization`. Z1 < 2 gives the proton stopping.
double EffectiveChargeStopping(double v, double Z1, double rs, double kE, double rE, int ionization);

// Model "ZBL": the ion is screened by the local electron gas.
double LocalDensityStopping(double v, double Z1, double rs, const StoppingContext& c);
// Model "Our": the ion is screened by the mean valence gas of the layer (its RS0).
double MeanDensityStopping(double v, double Z1, double rs, const StoppingContext& c);
// Models "None" and "?".
double NoStopping(double v, double Z1, double rs, const StoppingContext& c);

// The stopping of the chosen models, interpolated from a table per projectile
// and layer (each layer has its own RS0); part of the target model.
class STP {
 public:
  static constexpr int kMaxZ = 104;       // projectiles 0 to 103
  static constexpr int kRows = 300;       // rs_i = 0.001 + 0.02 i, bohr
  static constexpr int kColumns = 2750;   // v_j = 0.001 + 0.002 j, Bohr velocities
  static constexpr double kRsStep = 0.02;
  static constexpr double kVelocityStep = 0.002;
  static constexpr double kFirstAbscissa = 0.001;

  STP() = default;
  ~STP();
  STP(const STP&) = delete;
  STP& operator=(const STP&) = delete;

  void SetModels(const ElectronicModels& models) { models_ = models; }
  const ElectronicModels& Models() const { return models_; }

  // Stopping force (eV/A) of projectile Z1 in layer `layer` (from 0) whose RS0
  // is rs0, for the chosen models; makes or reads the table on first use.
  double Stopping(double v, double Z1, double rs, int layer, double rs0) {
    return Interpolate(TableFor(Z1, layer, rs0), v, Z1, rs, rs0);
  }

  // The table of projectile Z1 in layer `layer` whose RS0 is rs0, made or read on first use.
  const double* TableFor(double Z1, int layer, double rs0) {
    const int z = static_cast<int>(Z1);
    MORVEX_CHECK_NAMED(z >= 0 && z < kMaxZ && layer >= 0 && layer < kMaxLayers,
                       "0 <= Z1 < 104 && 0 <= layer < 5", "stopping.h");
    const double* t = tables_[z][layer];
    return t != nullptr ? t : Table(z, layer, rs0);
  }

  // The stopping force, bilinear in the table's cell of (rs, v), and within the
  // table its change per Bohr velocity across the cell (exact for any velocity
  // of the cell, as the interpolation is linear in velocity there).
  struct ForceAndSlope {
    double force;       // eV/A
    double slope;       // eV/A per Bohr velocity; 0 outside the table
    bool tabulated;     // false: the chosen model gave the force
  };
  ForceAndSlope InterpolateWithSlope(const double* t, double v, double Z1, double rs, double rs0) const {
    const int i = static_cast<int>(rs * 50.0);
    const int j = static_cast<int>(v * 500.0);
    if (i < kRows - 1 && j < kColumns - 1) {
      const double fv = v * kColumns * 0.18181818181818182 - j;
      const double fr = rs * kRows * 0.16666666666666666 - i;
      const double* r0 = t + i * kColumns + j;
      const double* r1 = r0 + kColumns;
      const double d0 = r0[1] - r0[0], d1 = r1[1] - r1[0];
      const double a = r0[0] + fv * d0;
      const double b = r1[0] + fv * d1;
      return {a + fr * (b - a), (d0 + fr * (d1 - d0)) * (1.0 / kVelocityStep), true};
    }
    return {ModelStopping(v, Z1, rs, rs0), 0.0, false};
  }

  // The points of one path, looked up together: what InterpolateWithSlope
  // gives each (v[n], rs[n]), four points at a time where the processor has
  // the wider vectors (the same operations, so the same bits).
  struct PointsAlong {
    int count;
    const double* v;   // Bohr velocities
    const double* rs;  // bohr
    double* force;     // eV/A
    double* slope;     // eV/A per Bohr velocity
    bool* tabulated;
  };
  void InterpolateAlong(const double* t, double Z1, double rs0, const PointsAlong& points) const;

  // The stopping force from the table `t` of projectile Z1 in a layer whose RS0
  // is rs0; outside the table, the chosen model itself.
  double Interpolate(const double* t, double v, double Z1, double rs, double rs0) const {
    return InterpolateWithSlope(t, v, Z1, rs, rs0).force;
  }

  // The table of projectile z in layer `layer` whose RS0 is rs0, read from its file or made.
  const double* Table(int z, int layer, double rs0);
  // Frees every table, so that the next simulation reads or makes its own.
  void FreeTables();
  bool HasTable(int z, int layer) const { return tables_[z][layer] != nullptr; }

  // The chosen stopping model evaluated directly, in a layer whose RS0 is rs0.
  double ModelStopping(double v, double Z1, double rs, double rs0) const;
  // Table file of projectile z for the chosen models and RS0 rs0.
  std::string FileName(int z, double rs0) const;

 private:
  ElectronicModels models_;
  double* tables_[kMaxZ][kMaxLayers] = {};
};

// The stopping of the layer the moving atom is in: the tables, the layer's
// index (from 0), its RS0 (bohr) and its mean atomic number. Set together as
// the atom enters a layer.
struct LayerStopping {
  STP* tables = nullptr;
  int layer = 0;
  double rs0 = 1.8;
  double meanZ2 = 14.0;  // mean atomic number of the layer's atoms (the straggling's low-velocity factor)

  double Stopping(double v, double Z1, double rs) const { return tables->Stopping(v, Z1, rs, layer, rs0); }
  // The table of projectile Z1 in this layer, fetched once for many lookups.
  const double* TableFor(double Z1) const { return tables->TableFor(Z1, layer, rs0); }
  double Interpolate(const double* t, double v, double Z1, double rs) const {
    return tables->Interpolate(t, v, Z1, rs, rs0);
  }
  void InterpolateAlong(const double* t, double Z1, const STP::PointsAlong& points) const {
    tables->InterpolateAlong(t, Z1, rs0, points);
  }
};

// The stopping and ionization models named (each text ends with the blank of
// the input reader, which is not part of the name); an unknown name lists the
// models and ends the run (502 for stopping, 503 for ionization).
ElectronicModels SelectElectronicModels(const char* stopping, const char* ionization, int verbose);

// Refuses, at start-up, species whose atomic number lies beyond the stopping
// tables (every species of the run can move as a recoil).
void CheckStoppingSpecies(const List<Species>& species);

// Makes (or reads) the stopping tables of every projectile species of every
// simulation in each of the target's `layerCount` layers, then frees them.
void MakeStoppingTables(STP& tables, const List<ImplantRecord>& simulations, const List<Species>& species,
                        int layerCount);

}  // namespace morvex
