/*
 * Reads an isolated atom's radial density from the tables directory as (r, rho) pairs into r and
 * lnRho, and interpolates it for any radius. ReadTable stops quietly at the first unreadable pair,
 * negative radius or non-positive rho, but ends the run on non-finite values, radii that do not
 * increase, or too few pairs. Density finds the bracketing interval by bisection and interpolates
 * linearly in ln(rho).
 */
#include "target/edt1d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/folder_prefix.h"

namespace morvex {

const char* DensityTablesDirectory() {
  static std::string prefix;
  return FolderPrefix("EDTDIR", "./Tables/", prefix);
}

void EDT1D::ReadTable(const char* name, int report) {
  const std::string path = std::string(DensityTablesDirectory()) + name;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    Fatal(kCannotReadStatus, Formatted("\n# Error: EDT1D::ReadTable, File (1D) not found: %s\n", path.c_str()));
  }
  int i = 0;
  for (; i < kMaxPairs; ++i) {
    double radius, rho;
    if (std::fscanf(f, "%lf %lf", &radius, &rho) != 2) break;
    // Pairs read before this one are kept; the table simply ends here.
    if (radius < 0.0 || rho <= 0.0) break;
    // Equal or falling radii make the interpolation divide by zero or bracket
    // nothing, and the cell density table infinite.
    if (!std::isfinite(radius) || !std::isfinite(rho) || (i > 0 && !(radius > r[i - 1]))) {
      std::fclose(f);
      Fatal(kCannotReadStatus, Formatted("\n# Error: EDT1D::ReadTable, %s pair %d (r = %g, rho = %g): %s; a radial density needs "
                   "increasing r and positive finite rho: correct or regenerate the file\n",
                   path.c_str(), i + 1, radius, rho,
                   std::isfinite(radius) && std::isfinite(rho) ? "the radius does not increase"
                                                               : "a value is not finite"));
    }
    r[i] = radius;
    lnRho[i] = std::log(rho);
  }
  std::fclose(f);
  // ND is the index of the last pair stored: five pairs read give ND 4.
  ND = i - 1;
  // kMinPairs - 1 is 3, so at least four pairs must remain.
  if (ND < kMinPairs - 1) {
    Fatal(kCannotReadStatus, Formatted("\n# Error: EDT1D::ReadTable, %s holds %d usable pairs (r, rho); a radial density "
                 "needs at least %d with increasing r and positive rho: correct or regenerate the file\n",
                 path.c_str(), i, kMinPairs));
  }
  if (report) std::fprintf(stderr, "(%s) ND = %d\n", path.c_str(), ND);
}

double EDT1D::Density(double radius) const {
  // A table never read (ND 1) contributes nothing instead of bisecting nothing.
  if (radius <= 0.0 || ND < kMinPairs - 1) return 0.0;
  // ND is at least 3 here, so hi - lo starts at 2 or more and halving always reaches adjacent
  // bounds.
  int lo = 1, hi = ND;
  do {
    const int mid = (lo + hi) / 2;
    if (radius >= r[mid]) lo = mid; else hi = mid;
  } while (hi - lo != 1);
  const int k = hi;
  // Linear in ln(rho): with lnRho 0 at r 1 and -2 at r 2, radius 1.5 gives exp(-1), about 0.368,
  // the geometric mean of the two densities.
  return std::exp(lnRho[k - 1] + (radius - r[k - 1]) * (lnRho[k] - lnRho[k - 1]) / (r[k] - r[k - 1]));
}

}  // namespace morvex
