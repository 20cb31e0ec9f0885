#include "physics/screening.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/folder_prefix.h"

namespace morvex {


namespace {

// Sums of exponentials c_k exp(-b_k x): coefficients and exponents.
struct ExponentialSum {
  int n;
  double c[4];
  double b[4];
};

constexpr ExponentialSum kUniversal = {4, {0.18179, 0.50986, 0.28018, 0.02817}, {3.2, 0.9423, 0.4029, 0.2016}};
constexpr ExponentialSum kMoliere = {3, {0.35, 0.55, 0.1}, {0.3, 1.2, 6.0}};
constexpr ExponentialSum kLenzJensen = {3, {0.7466, 0.2433, 0.01018}, {1.038, 0.3876, 0.206}};
constexpr ExponentialSum kBohr = {1, {1.0}, {1.0}};

// Thomas-Fermi function in the Sommerfeld form (1 + (x/b)^lambda)^(-mu).
const double kSommerfeldScale = std::pow(12.0, 0.6666666);
constexpr double kSommerfeldLambda = 0.8034;
constexpr double kSommerfeldMu = 3.7341299477221805;

const ExponentialSum& SumOf(int type) {
  switch (type) {
    case MOLIERE: return kMoliere;
    case LENZ_JENSEN: return kLenzJensen;
    case BOHR: return kBohr;
    default: return kUniversal;
  }
}

double SumValue(const ExponentialSum& s, double x) {
  double v = 0.0;
  for (int k = 0; k < s.n; ++k) v += s.c[k] * std::exp(-s.b[k] * x);
  return v;
}

double SumDerivative(const ExponentialSum& s, double x) {
  double v = 0.0;
  for (int k = 0; k < s.n; ++k) v -= s.c[k] * s.b[k] * std::exp(-s.b[k] * x);
  return v;
}

// Rows (r, value...) of a user screening file, in file order.
struct ScreeningRows {
  std::vector<double> r;
  std::vector<double> phi;
  std::vector<double> dphi;
};

// Reads whitespace-separated rows of `columns` numbers until end of file or a
// malformed number; false when the file cannot be opened.
bool ReadRows(const char* path, int columns, ScreeningRows& rows) {
  std::ifstream in(path);
  if (!in) return false;
  double r, p, d = 0.0;
  while (in >> r >> p && (columns < 3 || in >> d)) {
    rows.r.push_back(r);
    rows.phi.push_back(p);
    rows.dphi.push_back(d);
  }
  return true;
}

// Bounds of a screening function read from a file: the fraction of the bare
// Coulomb repulsion (1 at the nucleus, falling towards 0) with a margin for
// numerical noise, and its slope in 1/angstrom (about -15 at most for the
// analytic functions).
constexpr double kLowestScreening = -0.01;
constexpr double kHighestScreening = 1.01;
constexpr double kSteepestScreening = 1000.0;

// The first row that no screening function can have, with the reason; -1 and
// nothing when every row is usable (radii increasing; values bounded). The
// first row is never an end of an interpolation interval and is not looked at.
long UnusableRow(const ScreeningRows& rows, int columns, std::string& why) {
  for (size_t k = 1; k < rows.r.size(); ++k) {
    const double r = rows.r[k], phi = rows.phi[k], dphi = rows.dphi[k];
    if (!std::isfinite(r)) why = "a radius that is not finite";
    else if (k > 1 && !(r > rows.r[k - 1])) why = "a radius that does not increase";
    else if (!(phi >= kLowestScreening && phi <= kHighestScreening)) why = "a screening value outside -0.01 to 1.01";
    else if (columns == 3 && !(std::fabs(dphi) <= kSteepestScreening))
      why = "a slope outside -1000 to 1000 per angstrom";
    else continue;
    return static_cast<long>(k) + 1;
  }
  return -1;
}

// Refuses a screening file that no screening function can come from.
void CheckRows(const char* path, int columns, const ScreeningRows& rows) {
  std::string why;
  const long line = UnusableRow(rows, columns, why);
  if (line < 0) return;
  Fatal(kCannotReadStatus, Formatted("# Error: SSF::Init, the specific screening function %s has %s in row %ld: rows are r (angstrom, "
               "increasing), phi (the screening fraction, 0 to 1)%s; correct the file\n",
               path, why.c_str(), line, columns == 3 ? " and dphi/dr (1/angstrom)" : ""));
}

// Lower row of the interval used for radius r: rows k-1 and k with k searched
// from 2 up to the last row, so that radii below the second row are
// extrapolated from the second and third rows.
size_t IntervalOf(const std::vector<double>& radii, double r) {
  const size_t n = radii.size();
  size_t lo = 1, hi = n - 1;  // the answer k lies in lo+1..hi
  if (n < 3) return 0;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (radii[mid] > r) hi = mid;
    else lo = mid;
  }
  return hi - 1;
}

double Interpolate(const std::vector<double>& radii, const std::vector<double>& values, size_t k, double r) {
  const double span = radii[k + 1] - radii[k];
  const double w = span != 0.0 ? (r - radii[k]) / span : 0.0;
  return values[k] + w * (values[k + 1] - values[k]);
}

void ScreeningFileName(char* out, size_t size, int Z1, int Z2, const char* extension) {
  std::snprintf(out, size, "%sssf%02d%02d.%s", ScreeningDirectory(), Z1, Z2, extension);
}

}  // namespace

double ScreeningLength(int Z1, int Z2) {
  return 0.4683766 / (std::pow(Z1, 0.23) + std::pow(Z2, 0.23));
}

double ScreeningFunction(int type, double x) {
  if (type == THOMAS_FERMI) {
    return std::pow(1.0 + std::pow(x / kSommerfeldScale, kSommerfeldLambda), -kSommerfeldMu);
  }
  return SumValue(SumOf(type), x);
}

double ScreeningDerivative(int type, double x) {
  if (type == THOMAS_FERMI) {
    // Infinite slope at x = 0 (lambda < 1); callers on a grid avoid that point.
    const double y = std::pow(x / kSommerfeldScale, kSommerfeldLambda);
    return -kSommerfeldMu * std::pow(1.0 + y, -kSommerfeldMu - 1.0) * kSommerfeldLambda * y / x;
  }
  return SumDerivative(SumOf(type), x);
}

int PotentialType(const SpecificPotentials& potentials, int Z1, int Z2) {
  if (Z1 < 0 || Z1 > 99 || Z2 < 0 || Z2 > 99) return UNIVERSAL;
  return potentials.type[Z1][Z2];
}

char PotentialLetter(const SpecificPotentials& potentials, int Z1, int Z2) {
  switch (PotentialType(potentials, Z1, Z2)) {
    case FROM_FILE:
    case FROM_FILE_PHI: return 'S';
    case THOMAS_FERMI: return 'T';
    case MOLIERE: return 'M';
    case LENZ_JENSEN: return 'L';
    case BOHR: return 'B';
    default: return 'Z';
  }
}

const char* ScreeningDirectory() {
  static std::string prefix;
  return FolderPrefix("TABLES3DDIR", "./", prefix);
}

void SSF::Init(int Z1, int Z2, int type) {
  a = ScreeningLength(Z1, Z2);
  if (type == FROM_FILE) InitFromFile(Z1, Z2);
  else if (type == FROM_FILE_PHI) InitFromPhiFile(Z1, Z2);
  else InitAnalytic(type);
}

void SSF::InitAnalytic(int type) {
  const double inverseA = 1.0 / a;
  for (int i = 0; i < kScreeningPoints; ++i) {
    const double x = i * kScreeningStep * inverseA;
    phi[i] = ScreeningFunction(type, x);
    dphi[i] = ScreeningDerivative(type, x) * inverseA;
  }
  if (type == THOMAS_FERMI) {
    // The Sommerfeld slope is infinite at r = 0: take the mean slope of the
    // first interval, which is what the integrator's interpolation sees there.
    dphi[0] = (phi[1] - phi[0]) * kScreeningInverseStep;
  }
}

void SSF::InitFromFile(int Z1, int Z2) {
  char path[512];
  ScreeningFileName(path, sizeof(path), Z1, Z2, "dat");
  ScreeningRows rows;
  if (!ReadRows(path, 3, rows) || rows.r.size() < 2) {
    Fatal(kCannotReadStatus, Formatted("# Error: SSF::Init, I can't read the specific screening function %s\n", path));
  }
  CheckRows(path, 3, rows);
  for (int i = 0; i < kScreeningPoints; ++i) {
    const double r = i * kScreeningStep;
    const size_t k = IntervalOf(rows.r, r);
    phi[i] = Interpolate(rows.r, rows.phi, k, r);
    dphi[i] = Interpolate(rows.r, rows.dphi, k, r);
  }
}

void SSF::InitFromPhiFile(int Z1, int Z2) {
  char path[512];
  ScreeningFileName(path, sizeof(path), Z1, Z2, "wopd");
  ScreeningRows rows;
  if (!ReadRows(path, 2, rows) || rows.r.size() < 2) {
    Fatal(kCannotReadStatus, Formatted("# Error, SSF::Init, I can't read the specific screening function %s\n", path));
  }
  CheckRows(path, 2, rows);
  for (int i = 0; i < kScreeningPoints; ++i) {
    const double r = i * kScreeningStep;
    phi[i] = Interpolate(rows.r, rows.phi, IntervalOf(rows.r, r), r);
  }
  // Backward differences from phi(0) = 1; the last grid point keeps its slope.
  char derivativePath[512];
  ScreeningFileName(derivativePath, sizeof(derivativePath), Z1, Z2, "w");
  std::ofstream out(derivativePath);
  double previous = 1.0;
  for (int i = 0; i < kScreeningPoints - 1; ++i) {
    dphi[i] = (phi[i] - previous) * kScreeningInverseStep;
    previous = phi[i];
    if (out) out << i * kScreeningStep << ' ' << phi[i] << ' ' << dphi[i] << '\n';
  }
  if (!out) {
    std::fprintf(stderr, "# Error: SSF::Init, can't write the screening derivative %s (the run goes on; "
                         "check that the folder is writable)\n", derivativePath);
  }
}

}  // namespace morvex
