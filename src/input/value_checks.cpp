/*
 * Checks the simulation records, layer records and damage bin width after reading, and ends the
 * run at the first value no run can mean, with a message naming the keyword, the values given and
 * what is allowed, and a status of its kind. The anonymous helpers build each message from a
 * common prefix and check one record at a time. The public Problem functions return a reason,
 * empty when the value is acceptable, so a caller can word the refusal in its own context.
 */
#include "input/value_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/check.h"
#include "core/exit_status.h"
#include "output/output_folder.h"
#include "target/crystal_site.h"

namespace morvex {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians
constexpr int kFirstLatticeType = 1;              // primitive
constexpr int kLastLatticeType = 6;               // face centred
// Directions closer to perpendicular than this are taken as such: written as
// decimals, perpendicular directions rarely have a dot product of exactly 0.
constexpr double kPerpendicularCosine = 1e-6;

// Declared noreturn, so no check after a refusal runs.
[[noreturn]] void Refuse(int status, const std::ostringstream& m) { Fatal(status, m.str().c_str()); }

// Ten significant digits show a refused value close to how it was written.
std::ostringstream Begin(const char* keyword) {
  std::ostringstream m;
  m.precision(10);
  m << "# Error: ReadInput, " << keyword << " ";
  return m;
}

// n counts simulations from 1 for the message; species is the number of Atom entries, so a
// projectile outside 1 to species names no Species.
void CheckSimulation(const ImplantRecord& r, int n, int species) {
  // A first entry of 0 (a value below 1 truncated) stands for the implanted
  // atom, and the list goes on to the next 0, as the simulation reads it.
  for (int i = 0; i < 10 && (i == 0 || r.projectiles[i] != 0); ++i) {
    if (i == 0 && r.projectiles[0] == 0) continue;
    // With projectiles 2 3 0 and two species, 2 passes and 3 is refused; the message lists 2 3 and
    // then a closing 0.
    if (r.projectiles[i] < 1 || r.projectiles[i] > species) {
      auto m = Begin("Projectiles");
      for (int k = 0; k < 10 && (k == 0 || r.projectiles[k] != 0); ++k) m << r.projectiles[k] << " ";
      m << "0 (simulation " << n << "): " << r.projectiles[i] << " is not a species; the entries are Atom numbers 1 to "
        << species << ", one per atom of the ion, ended by 0\n";
      Refuse(kStatusProjectile, m);
    }
  }
  if (r.NumberOfImplants < 1) {
    auto m = Begin("NumberOfImplants");
    m << r.NumberOfImplants << " (simulation " << n
      << "): the number of ions to simulate must be at least 1; give a positive NumberOfImplants\n";
    Refuse(kStatusImplantCount, m);
  }
  // The negated test refuses a NaN energy as well as zero or negative ones.
  if (!(r.energy > 0.0)) {
    auto m = Begin("ENERGY");
    m << r.energy << " (simulation " << n << "): the ion energy must be positive, in eV\n";
    Refuse(kStatusImplantValue, m);
  }
  if (r.dose < 0.0) {
    auto m = Begin("Dose");
    m << r.dose << " (simulation " << n << "): a dose cannot be negative; give it in ions/cm^2\n";
    Refuse(kStatusImplantValue, m);
  }
  if (r.temperature < 0.0) {
    auto m = Begin("Temperature");
    m << r.temperature << " (simulation " << n
      << "): a temperature cannot be negative; give the wafer temperature in kelvin (0 or more)\n";
    Refuse(kStatusImplantValue, m);
  }
}

void CheckSite(const CrystalSite& s, int layer) {
  // A site is reported as XTal2 when its two atoms differ or its fraction is not 1; element 1,
  // element2 1 and fraction 0.5 still count as shared.
  const bool shared = s.element != s.element2 || s.fraction != 1.0;
  const char* keyword = shared ? "XTal2" : "XTal";
  auto site = [&] {
    auto m = Begin(keyword);
    if (shared) m << s.element << " " << s.element2 << " " << s.fraction << " ";
    else m << s.element << " ";
    m << s.type << " " << s.position.x << " " << s.position.y << " " << s.position.z << " (layer " << layer << "): ";
    return m;
  };
  if (s.type < kFirstLatticeType || s.type > kLastLatticeType) {
    auto m = site();
    m << "the lattice type " << s.type << " does not exist; give 1 primitive, 2 body centred, 3 A, 4 B or "
      << "5 C end centred, 6 face centred\n";
    Refuse(kStatusSite, m);
  }
  if (!(s.fraction >= 0.0 && s.fraction <= 1.0)) {
    auto m = site();
    m << "the fraction " << s.fraction
      << " is the probability of the first atom and lies between 0 and 1\n";
    Refuse(kStatusSite, m);
  }
  for (double c : {s.position.x, s.position.y, s.position.z}) {
    // The negated test with fabs refuses NaN as well as coordinates beyond one cell edge either
    // way.
    if (!(std::fabs(c) <= kMaxSiteCoordinate)) {
      auto m = site();
      m << "the position is given in fractions of the cell edges, each between " << -kMaxSiteCoordinate
        << " and " << kMaxSiteCoordinate << "\n";
      Refuse(kStatusSite, m);
    }
  }
}

void CheckLayer(const LayerRecord& l, int n) {
  const Vector& e = l.latticeParameters;
  for (double edge : {e.x, e.y, e.z}) {
    // An edge outside 1 to 1000 angstrom, or NaN, is refused; the message shows all three edges.
    if (!(edge >= kMinCellEdge && edge <= kMaxCellEdge)) {
      auto m = Begin("LatticeParameter");
      m << e.x << " " << e.y << " " << e.z << " (layer " << n << "): each cell edge lies between " << kMinCellEdge
        << " and " << kMaxCellEdge << " angstrom\n";
      Refuse(kStatusCellEdges, m);
    }
  }
  const std::string angles = CellAnglesProblem(l.angles.x, l.angles.y, l.angles.z);
  if (!angles.empty()) {
    auto m = Begin("Angles");
    m << l.angles.x << " " << l.angles.y << " " << l.angles.z << " (layer " << n << "): " << angles << "\n";
    Refuse(kStatusCellAngles, m);
  }
  for (const CrystalSite& s : l.sites) CheckSite(s, n);
  // EDTFile[ si.edt ] arrives as "si.edt ", so the name is checked and reported as si.edt; an
  // empty name is never checked.
  std::string name = l.EDTFile;
  if (!name.empty()) {
    name.pop_back();  // the text reader ends every value with a blank
    const std::string problem = TableNameProblem(name);
    if (!problem.empty()) {
      auto m = Begin("EDTFile[");
      m << name << " ] (layer " << n << "): " << problem << "\n";
      Refuse(kStatusTableName, m);
    }
  }
}

}  // namespace

std::string CellAnglesProblem(double alpha, double beta, double gamma) {
  for (double angle : {alpha, beta, gamma}) {
    // The negated test catches NaN too, and exactly 0 or 180 is refused.
    if (!(angle > 0.0 && angle < 180.0)) return "each cell angle lies strictly between 0 and 180 degrees";
  }
  const double ca = std::cos(alpha * kDegree), cb = std::cos(beta * kDegree), cg = std::cos(gamma * kDegree);
  // Squared volume of the cell of unit edges.
  const double v2 = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  // v2 is a squared volume, so it is compared with the squared fraction, 1e-6: angles 60 60 120
  // give cosines 0.5 0.5 -0.5 and v2 = 1 - 0.75 - 0.25 = 0, refused, while 90 90 90 give v2 = 1.
  if (!(v2 > kMinCellVolumeFraction * kMinCellVolumeFraction)) {
    return "no cell has these angles (its volume would be zero or imaginary): each angle must be smaller than "
           "the sum of the other two, and the three together smaller than 360 degrees";
  }
  return {};
}

std::string TableNameProblem(const std::string& name) {
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    return "a table name is a file name inside the tables folder (EDTDIR), without '/' or \"..\"; put the "
           "table into that folder and give its name alone";
  }
  return {};
}

std::string HistogramNameProblem(const std::string& name) {
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    return "the name begins the names of the histogram files inside the output folder, so it is one file name, "
           "without '/' and not \".\" or \"..\"; give a name alone (HSTFile[ run1 ])";
  }
  for (char c : name) {
    // The cast keeps bytes above 0x7f, such as UTF-8 letters, from counting as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return "the name holds a control character, which no file name should; give letters, digits, '.', '_' or '-'";
    }
  }
  // The longest file made from it: ".D_<name>NN_SS" written through its
  // temporary copy "<file>.tmp.<process id>".
  const std::size_t longest = name.size() + std::strlen(".D_") + std::strlen("01_01") + kTemporarySuffixBytes;
  if (longest > kMaxFileNameBytes) {
    std::ostringstream m;
    m << "the name has " << name.size() << " bytes, and the longest file made from it would have " << longest
      << " where a file system allows " << kMaxFileNameBytes << "; give at most "
      << kMaxFileNameBytes - (longest - name.size()) << " bytes";
    return m.str();
  }
  return {};
}

std::string FrameProblem(const Vector& abc, const Vector& flat) {
  // Normalising both vectors makes the dot product the cosine of their angle whatever their
  // lengths.
  const double cosine = Dot(abc.Normalized(), flat.Normalized());
  if (std::fabs(cosine) <= kPerpendicularCosine) return {};
  std::ostringstream m;
  m.precision(4);
  // The clamp keeps rounding from pushing the cosine just outside -1 to 1, where acos gives NaN;
  // ABC 1 0 0 with FLAT 1 1 0 reports 45 degrees apart.
  m << "they are " << std::acos(std::max(-1.0, std::min(1.0, cosine))) / kDegree
    << " degrees apart, not 90: FLAT is the crystal direction along the wafer flat, which lies in the surface and "
       "so is perpendicular to ABC, the surface normal; give a FLAT whose dot product with ABC is 0 (ABC 1 0 0 FLAT "
       "0 1 0, ABC 1 1 0 FLAT 0 0 1, ABC 1 1 1 FLAT 1 -1 0)";
  return m.str();
}

// Simulations, then layers, are numbered from 1 in list order; the first failing value in that
// order ends the run.
void CheckKeywordValues(const List<ImplantRecord>& simulations, const List<LayerRecord>& layers,
                        double damageBinWidth, int species) {
  int n = 0;
  for (const ImplantRecord& r : simulations) CheckSimulation(r, ++n, species);
  n = 0;
  for (const LayerRecord& l : layers) CheckLayer(l, ++n);
  // A width of 0 or less is not checked, as it keeps the current width; 0.005 is refused, while
  // 0.01 and 1e8 pass.
  if (damageBinWidth > 0.0 && !(damageBinWidth >= kMinDamageBinWidth && damageBinWidth <= kMaxDamageBinWidth)) {
    auto m = Begin("AnchoCajas");
    m << damageBinWidth << ": the bin width of the damage profile lies between " << kMinDamageBinWidth << " and "
      << kMaxDamageBinWidth << " angstrom (0 or less keeps the current width)\n";
    Refuse(kStatusDamageBinWidth, m);
  }
}

}  // namespace morvex
