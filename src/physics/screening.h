// Screening functions of the interatomic repulsion V(r) = K phi(r/a) / r:
// SSF tabulates phi and dphi/dr of one pair of atomic numbers on a fixed
// radial grid (step 0.005 angstrom), from an analytic function or a user file.
#pragma once

namespace morvex {

// Radial grid of the screening tables: r = i * kScreeningStep, i < kScreeningPoints.
constexpr int kScreeningPoints = 1000;
constexpr double kScreeningStep = 0.005;  // angstrom
constexpr double kScreeningInverseStep = 200.0;  // grid points per angstrom

// Screening choice of a pair (the per-pair table filled by "SpecificPotential").
enum ScreeningType {
  UNIVERSAL = 0,
  FROM_FILE = 1,        // r, phi, dphi/dr per line
  THOMAS_FERMI = 2,     // Sommerfeld form
  MOLIERE = 3,
  LENZ_JENSEN = 4,
  BOHR = 5,
  FROM_FILE_PHI = 6,    // r, phi per line; derivative by differences
};

// Universal screening length of a pair, angstrom.
double ScreeningLength(int Z1, int Z2);

// Analytic screening function of a type and its derivative d(phi)/dx, x = r/a.
// Types other than 2..5 (the file types included) give the universal function.
double ScreeningFunction(int type, double x);
double ScreeningDerivative(int type, double x);

// The screening chosen per pair of atomic numbers (projectile, target), both
// 0..99; 0 is the universal function. Filled by the input's
// SpecificPotential keyword; part of the target model.
struct SpecificPotentials {
  short type[100][100] = {};
};

// The entry of the per-pair table for projectile Z1 and target Z2 (0 outside 0..99).
int PotentialType(const SpecificPotentials& potentials, int Z1, int Z2);

// First letter of the nuclear table names of a pair: 'S' for the file types,
// 'T', 'M', 'L', 'B' for the analytic ones, 'Z' for the universal function.
char PotentialLetter(const SpecificPotentials& potentials, int Z1, int Z2);

// Folder of the screening-function files: TABLES3DDIR when set (a final '/'
// added when missing), else "./".
const char* ScreeningDirectory();

class SSF {
 public:
  double phi[kScreeningPoints] = {};
  double dphi[kScreeningPoints] = {};  // 1/angstrom
  double a = 0.0;                      // screening length, angstrom

  // Fills the tables of the pair Z1 (projectile), Z2 (target) for a screening type.
  void Init(int Z1, int Z2, int type);

 private:
  void InitAnalytic(int type);
  void InitFromFile(int Z1, int Z2);
  void InitFromPhiFile(int Z1, int Z2);
};

}  // namespace morvex
