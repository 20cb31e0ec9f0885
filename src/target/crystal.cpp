#include "target/crystal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/check.h"
#include "core/crystal_frame.h"
#include "core/exit_status.h"
#include "target/sign_source.h"
#include "target/thermal.h"

namespace morvex {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians
// Half the space diagonal of a unit cube.
constexpr double kHalfDiagonal = 0.8660254037844386;
// Working values of the partner search before anything is found, angstrom.
constexpr double kFar = 4096.0;
// Displaced atoms this close to the moving atom (angstrom) enter the near list.
constexpr double kNearRadius = 3.0;
// Threshold of rand() that makes a thermal displacement negative (about RAND_MAX / 2).
constexpr int kNegativeSign = 1073741823;

// Fractional offsets of the atoms a lattice type adds to the corner atom.
struct Offsets {
  int count;
  double d[3][3];
};
constexpr Offsets kTypeOffsets[7] = {
    {0, {}},
    {0, {}},
    {1, {{0.5, 0.5, 0.5}}},
    {1, {{0.5, 0.5, 0.0}}},
    {1, {{0.0, 0.5, 0.5}}},
    {1, {{0.5, 0.0, 0.5}}},
    {3, {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}}},
};

// The working set and the reference neighbourhood must hold atoms (a layer without sites has none).
inline void RequireAtoms(const List<LatticeAtom>& atoms) {
  MORVEX_CHECK_NAMED(atoms.NumberOfElements() > 0, "Begin!=0L", "list.h");
}

inline double ZeroSmall(double v) { return std::fabs(v) < kLengthTolerance ? 0.0 : v; }

}  // namespace

Crystal::Crystal(double a, double b, double c)
    : Crystal(1.5, 2.7155, Vector(a, b, c), 0.1 + kLengthTolerance, 0.5) {}

Crystal::Crystal(double cellRange, double interactionRadius, const Vector& cellEdges, double ghiLimit,
                 double simultaneousDistance) {
  StoreParameters(cellRange, interactionRadius, cellEdges, ghiLimit, simultaneousDistance);
  SiteCount = -1;
  Current = LatticeAtom();
}

void Crystal::StoreParameters(double cellRange, double interactionRadius, const Vector& cellEdges,
                              double ghiLimit, double simultaneousDistance) {
  CellRange = cellRange;
  InteractionRadius = interactionRadius;
  InteractionRadius2[0] = InteractionRadius2[1] = interactionRadius * interactionRadius;
  CellEdges = cellEdges == NullVector ? Vector(5.431, 5.431, 5.431) : cellEdges;
  GhiLimit = ghiLimit;
  SimultaneousDistance = simultaneousDistance;
}

int Crystal::MakeIt1(double x, double y, double z, int type, int firstSpecies, int secondSpecies,
                     double fraction) {
  MORVEX_CHECK_NAMED(type >= PRIMITIVE && type <= FACE_CENTERED, "Type>=PRIMITIVE && Type<=FACE_CENTERED",
                     "crystal.cpp");
  const int s = ++SiteCount;
  if (s >= kMaxSites) {
    Fatal(kTooManySitesStatus, Formatted("# Error: Crystal::MakeIt1, Maximum number of lattice sites reached %d %d\n", s,
                 kMaxSites));
  }
  const int t = static_cast<int>(3 + 2 * CellRange) / 2;
  HalfCells[0] = HalfCells[1] = HalfCells[2] = t;
  // A coordinate of 0.5 or more is taken from the next cell down; along c the
  // lattice is laid out towards negative z.
  const double fx = x - std::trunc(2 * x);
  const double fy = y - std::trunc(2 * y);
  const double fz = -(z - std::trunc(2 * z));
  const Offsets& extra = kTypeOffsets[type];
  for (int i = -t; i < t; ++i) {
    for (int j = -t; j < t; ++j) {
      for (int k = -t; k < t; ++k) {
        Atoms.Add(LatticeAtom(firstSpecies, s, fx + k, fy + j, fz - i, secondSpecies, fraction));
        for (int e = 0; e < extra.count; ++e) {
          Atoms.Add(LatticeAtom(firstSpecies, s, fx + k + extra.d[e][0], fy + j + extra.d[e][1],
                                fz - i - extra.d[e][2], secondSpecies, fraction));
        }
      }
    }
  }
  return Atoms.NumberOfElements();
}

int Crystal::MakeCell(double a, double b, double c, double alpha, double beta, double gamma) {
  MORVEX_CHECK_NAMED(a > 0 && b > 0 && c > 0, "a>0 && b>0 && c>0", "crystal.cpp");
  MORVEX_CHECK_NAMED(alpha > 0 && beta > 0 && gamma > 0, "Alpha>0 && Beta>0 && Gamma>0", "crystal.cpp");
  const double ca = std::cos(alpha * kDegree), cb = std::cos(beta * kDegree);
  const double cg = std::cos(gamma * kDegree), sg = std::sin(gamma * kDegree);
  const double q = (ca - cb * cg) / sg;
  double m[3][3] = {{a, b * cg, c * cb}, {0.0, b * sg, c * q}, {0.0, 0.0, c * std::sqrt(1 - cb * cb - q * q)}};
  for (auto& row : m)
    for (double& e : row) e = ZeroSmall(e);
  CellVolume = a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const int t = HalfCells[0];
  const int n = Atoms.NumberOfElements() / (8 * t * t * t);
  const double r = std::exp(std::log(0.75 * CellVolume / (M_PI * n)) / 3);
  MeanAtomicRadius2 = r * r;
  AtomicDensity = n / CellVolume * 1e24;
  for (LatticeAtom& atom : Atoms) {
    const Vector p = atom.Position;
    atom.Position = Vector(ZeroSmall(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z),
                           ZeroSmall(m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z),
                           ZeroSmall(m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z));
  }
  SiteCount = -1;
  return Atoms.NumberOfElements();
}

void Crystal::MakeNeighbors(double x, double y, double z) {
  const int s = ++SiteCount;
  if (s >= kMaxSites) {
    Fatal(kTooManySitesStatus, "# Error: Crystal::MakeNeighbors, Maximum number of lattice sites reached\n");
  }
  const Vector centre(x * CellEdges.x, y * CellEdges.y, -z * CellEdges.z);
  const double reach =
      std::max(CellEdges.x, std::max(CellEdges.y, CellEdges.z)) * kHalfDiagonal + InteractionRadius;
  List<LatticeAtom>& hood = Neighbours[s];
  for (const LatticeAtom& atom : Atoms) {
    if (SiteDistance(atom, centre) < reach) {
      LatticeAtom copy = atom;
      copy.Position = atom.Position - centre;
      hood.Add(copy);
    }
  }
  hood.Sort(&Crystal::SiteDistance, NullVector, 1);
}

int Crystal::SetParameters(double cellRange, double interactionRadius, double a, double b, double c,
                           double ghiLimit, double simultaneousDistance) {
  StoreParameters(cellRange, interactionRadius, Vector(a, b, c), ghiLimit, simultaneousDistance);
  Atoms.CopyFrom(Neighbours[0]);
  return 1;
}

int Crystal::ShowToXMol(const char* path, const List<Species>& speciesList, const CrystalFrame& frame) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) {
    Fatal(kCannotReadStatus, Formatted("# Error: Crystal::ShowToXMol, Can not open the file %s\n", path));
  }
  RequireAtoms(Atoms);
  std::fprintf(f, "%d\n\n", Atoms.NumberOfElements());
  const int species = speciesList.NumberOfElements();
  int written = 0;
  for (const LatticeAtom& atom : Atoms) {
    const char* symbol = atom.Element >= 1 && atom.Element <= species ? speciesList.Goto(atom.Element).SymbolText() : "X";
    const Vector p = FrameComponents(frame, atom.Position);
    std::fprintf(f, "%s %#10.6g %#10.6g %#10.6g\n", symbol, p.x, p.y, p.z);
    ++written;
  }
  std::fclose(f);
  return written;
}

int Crystal::Orient(const double M[9]) {
  RequireAtoms(Atoms);
  RequireAtoms(Neighbours[0]);
  int n = 0;
  auto reference = Neighbours[0].begin();
  for (LatticeAtom& atom : Atoms) {
    const Vector& p = reference->Position;
    atom.Position = Vector(M[0] * p.x + M[1] * p.y + M[2] * p.z, M[3] * p.x + M[4] * p.y + M[5] * p.z,
                           M[6] * p.x + M[7] * p.y + M[8] * p.z);
    ++reference;
    ++n;
  }
  return n;
}

void Crystal::ResetOrientation() {
  RequireAtoms(Atoms);
  RequireAtoms(Neighbours[0]);
  auto reference = Neighbours[0].begin();
  for (LatticeAtom& atom : Atoms) {
    atom.Position = reference->Position;
    ++reference;
  }
}

int Crystal::FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                          List<Vector>& nearAtoms) {
  RanmarState& rng = search.rng;
  SignSource& signs = search.signs;
  const double* const thermalAmplitude = search.thermal.amplitude;
  const CrystalFrame& frame = search.frame;
  const double zFront = search.zFront;
  const double zBack = search.zBack;
  double dMin = kFar;     // path distance of the nearest partner
  double window = kFar;   // end of the range of simultaneous partners
  double b2First = kFar;  // squared impact parameter of the nearest partner
  double ghiMiss = kFar;  // path distance of the closest miss
  b2 = kFar;
  LatticeAtom miss;

  RequireAtoms(Atoms);
  const double oldGhi = atom.Ghi + kLengthTolerance;
  MORVEX_CHECK_NAMED(oldGhi >= GhiLimit, "OldGhi>=GhiLimit", "crystal.cpp");
  const Vector R = atom.Position;
  const Vector d = atom.Dir;
  const Vector origin = atom.Abs - R;
  nearAtoms.Clear();

  for (const LatticeAtom& site : Atoms) {
    // Draws in a fixed order: species, then the displacement along x, y, z.
    const double u = Uniform(rng);
    const int species = site.Fraction <= u ? site.Element2 : site.Element1;
    const double amplitude = thermalAmplitude[species];
    double g[3];
    for (double& gi : g) {
      gi = kGaussQuantiles.z[static_cast<int>(Uniform(rng) * kGaussEntries)] * amplitude;
      if (signs.Next() < kNegativeSign) gi = -gi;
    }
    const Vector P = site.Position + Vector(g[0], g[1], g[2]);
    const Vector v = P - R;
    const double r2 = v.Norm2();
    if (std::sqrt(r2) <= kNearRadius) nearAtoms.Add(P + origin);

    const double p = Dot(v, d);
    if (!(oldGhi < p && p <= window)) continue;
    const double bb = r2 - p * p;
    if (bb >= InteractionRadius2[1]) {
      if (bb < b2) {
        b2 = bb;
        ghiMiss = p;
        miss = site;
        miss.Element = static_cast<uint8_t>(species);
        miss.Position = P;
      }
      continue;
    }
    const double depth = DepthOf(frame, P + origin);
    if (depth < zFront || depth > zBack) continue;
    if (p < dMin) {
      window = p + SimultaneousDistance;
      dMin = p;
      b2First = bb;
      Current = site;
      Current.Element = static_cast<uint8_t>(species);
      Current.Position = P;
    }
    Atom partner(site);
    partner.Element = static_cast<uint8_t>(species);
    partner.Position = P;
    partner.Abs = NullVector;
    partner.Org = site.Position;
    partners.Add(partner);
  }

  if (partners.NumberOfElements() == 0) {
    if (ghiMiss == kFar) ghiMiss = GhiLimit;
    atom.Ghi = ghiMiss;
    Current = miss;
    return 0;
  }

  // Keep the partners that collide together with the nearest one.
  b2 = b2First;
  Atom* partner = &partners.Begin();
  while (partner != nullptr) {
    Atom* next = partners.Next();
    const Vector v = partner->Position - R;
    const double p = Dot(v, d);
    const double bb = v.Norm2() - p * p;
    bool keep;
    if (p <= dMin) {
      keep = true;
    } else if (p > window) {
      keep = false;
    } else {
      const double limit = InteractionRadius2[0] - (p - dMin) * (p - dMin);
      keep = bb <= limit && b2First <= limit;
    }
    if (keep) {
      if (bb < b2) b2 = bb;
    } else {
      partners.Remove(partner);
    }
    partner = next;
  }
  return partners.NumberOfElements();
}

}  // namespace morvex
