#include "target/crystal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/check.h"
#include "core/crystal_frame.h"
#include "core/exit_status.h"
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
constexpr double kSqrt3 = 1.7320508075688772;
// A 24-bit draw: the upper 11 bits index the 2048 quantiles, bit 12 is the sign.
constexpr int kGaussIndexShift = 13;
constexpr int32_t kSignBit = 1 << 12;
static_assert(kGaussEntries == 1 << (24 - kGaussIndexShift), "the quantile index takes the upper bits");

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
  sites_.stale = true;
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
  sites_.stale = true;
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
  sites_.stale = true;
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
  // The bounds do not depend on the orientation: only the positions are stored again.
  const bool positionsOnly = SitesSized();
  for (LatticeAtom& atom : Atoms) {
    const Vector& p = reference->Position;
    atom.Position = Vector(M[0] * p.x + M[1] * p.y + M[2] * p.z, M[3] * p.x + M[4] * p.y + M[5] * p.z,
                           M[6] * p.x + M[7] * p.y + M[8] * p.z);
    if (positionsOnly) StoreSitePosition(n, atom.Position);
    ++reference;
    ++n;
  }
  if (!positionsOnly) sites_.stale = true;
  return n;
}

void Crystal::ResetOrientation() {
  RequireAtoms(Atoms);
  RequireAtoms(Neighbours[0]);
  auto reference = Neighbours[0].begin();
  const bool positionsOnly = SitesSized();
  int n = 0;
  for (LatticeAtom& atom : Atoms) {
    atom.Position = reference->Position;
    if (positionsOnly) StoreSitePosition(n++, atom.Position);
    ++reference;
  }
  if (!positionsOnly) sites_.stale = true;
}

namespace {

// Largest length (angstrom) of a thermal displacement of a site, with a
// margin for rounding: each axis takes at most the largest table entry.
inline double DisplacementBound(const LatticeAtom& site, const double* amplitudes) {
  const double amplitude = std::max(amplitudes[site.Element1], amplitudes[site.Element2]);
  return kSqrt3 * kGaussQuantiles.z[kGaussEntries - 1] * amplitude * (1.0 + 1e-9) + 1e-12;
}

// One axis of a thermal displacement from one 24-bit draw: its upper 11 bits
// pick the quantile (as trunc(u * 2048) of the uniform would), the bit below
// them the sign.
inline double AxisDisplacement(RanmarState& rng, double amplitude) {
  const int32_t v = UniformInt(rng);
  const double g = kGaussQuantiles.z[v >> kGaussIndexShift] * amplitude;
  return (v & kSignBit) != 0 ? -g : g;
}

}  // namespace

LatticeAtom Crystal::Displaced(const LatticeAtom& site, RanmarState& rng, const double* amplitudes) {
  // A pure site needs no draw for its species.
  int species = site.Element1;
  if (site.Fraction < 1.0 && site.Fraction <= Uniform(rng)) species = site.Element2;
  const double amplitude = amplitudes[species];
  LatticeAtom displaced = site;
  displaced.Element = static_cast<uint8_t>(species);
  const double gx = AxisDisplacement(rng, amplitude);
  const double gy = AxisDisplacement(rng, amplitude);
  const double gz = AxisDisplacement(rng, amplitude);
  displaced.Position = site.Position + Vector(gx, gy, gz);
  return displaced;
}

void Crystal::UpdateSiteBounds(const double* amplitudes) {
  SiteBounds& t = sites_;
  const double radius = std::sqrt(InteractionRadius2[1]);
  const size_t n = static_cast<size_t>(Atoms.NumberOfElements());
  bool current = !t.stale && t.x.size() == n + (n & 1) && t.radius == radius;
  for (size_t k = 0; current && k < t.species.size(); ++k) {
    current = t.amplitude[t.species[k]] == amplitudes[t.species[k]];
  }
  if (current) return;
  t.species.clear();
  // An even length for the pairs of the vector test; the extra site is at
  // the origin with negative squared reaches, so that it never matters.
  const size_t padded = n + (n & 1);
  for (std::vector<double>* v : {&t.x, &t.y, &t.z, &t.bound}) v->assign(padded, 0.0);
  for (std::vector<double>* v : {&t.near2, &t.reach2}) v->assign(padded, -1.0);
  t.matters.assign(padded, 0);
  size_t i = 0;
  for (const LatticeAtom& site : Atoms) {
    t.x[i] = site.Position.x;
    t.y[i] = site.Position.y;
    t.z[i] = site.Position.z;
    for (const uint8_t e : {site.Element1, site.Element2}) {
      if (std::find(t.species.begin(), t.species.end(), e) != t.species.end()) continue;
      t.species.push_back(e);
      t.amplitude[e] = amplitudes[e];
    }
    const double D = DisplacementBound(site, amplitudes);
    t.bound[i] = D;
    t.near2[i] = (kNearRadius + D) * (kNearRadius + D);
    t.reach2[i] = (radius + D) * (radius + D);
    ++i;
  }
  t.radius = radius;
  t.stale = false;
}

int Crystal::FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                          List<Vector>& nearAtoms) {
  RanmarState& rng = search.rng;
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
  int missIndex = -1;

  RequireAtoms(Atoms);
  const double oldGhi = atom.Ghi + kLengthTolerance;
  MORVEX_CHECK_NAMED(oldGhi >= GhiLimit, "OldGhi>=GhiLimit", "crystal.cpp");
  const Vector R = atom.Position;
  const Vector d = atom.Dir;
  const Vector origin = atom.Abs - R;
  nearAtoms.Clear();

  // Thermal displacements are drawn only for the sites that, displaced by
  // at most their bound, could come within kNearRadius of the atom or enter
  // the interaction cylinder ahead of it; no other site can be a partner or
  // a near atom, and each site's displacement is independent of the others.
  // The test runs over the coordinates in arrays, without branches.
  UpdateSiteBounds(thermalAmplitude);
  const int count = Atoms.NumberOfElements();
  {
    const double* const x = sites_.x.data();
    const double* const y = sites_.y.data();
    const double* const z = sites_.z.data();
    const double* const bound = sites_.bound.data();
    const double* const near2 = sites_.near2.data();
    const double* const reach2 = sites_.reach2.data();
    uint8_t* const matters = sites_.matters.data();
#if defined(__SSE2__)
    // Two sites at a time, with the operations of the scalar form in its order.
    const __m128d Rx = _mm_set1_pd(R.x), Ry = _mm_set1_pd(R.y), Rz = _mm_set1_pd(R.z);
    const __m128d dx = _mm_set1_pd(d.x), dy = _mm_set1_pd(d.y), dz = _mm_set1_pd(d.z);
    const __m128d ghi = _mm_set1_pd(oldGhi);
    for (int i = 0; i < count; i += 2) {
      const __m128d vx = _mm_sub_pd(_mm_loadu_pd(x + i), Rx);
      const __m128d vy = _mm_sub_pd(_mm_loadu_pd(y + i), Ry);
      const __m128d vz = _mm_sub_pd(_mm_loadu_pd(z + i), Rz);
      const __m128d p0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, dx), _mm_mul_pd(vy, dy)), _mm_mul_pd(vz, dz));
      const __m128d r02 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy)), _mm_mul_pd(vz, vz));
      const __m128d near = _mm_cmple_pd(r02, _mm_loadu_pd(near2 + i));
      const __m128d ahead = _mm_cmpnle_pd(p0, _mm_sub_pd(ghi, _mm_loadu_pd(bound + i)));
      const __m128d inside = _mm_cmplt_pd(_mm_sub_pd(r02, _mm_mul_pd(p0, p0)), _mm_loadu_pd(reach2 + i));
      const int mask = _mm_movemask_pd(_mm_or_pd(near, _mm_and_pd(ahead, inside)));
      matters[i] = static_cast<uint8_t>(mask & 1);
      matters[i + 1] = static_cast<uint8_t>(mask >> 1);
    }
#else
    for (int i = 0; i < count; ++i) {
      const double vx = x[i] - R.x, vy = y[i] - R.y, vz = z[i] - R.z;
      const double p0 = vx * d.x + vy * d.y + vz * d.z;
      const double r02 = vx * vx + vy * vy + vz * vz;
      matters[i] = static_cast<uint8_t>((r02 <= near2[i]) | (!(p0 <= oldGhi - bound[i]) & (r02 - p0 * p0 < reach2[i])));
    }
#endif
  }
  const uint8_t* const matters = sites_.matters.data();

  int index = -1;
  for (const LatticeAtom& site : Atoms) {
    ++index;
    if (matters[index] == 0) continue;
    const LatticeAtom displaced = Displaced(site, rng, thermalAmplitude);
    const Vector& P = displaced.Position;
    const int species = displaced.Element;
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
        miss = displaced;
        missIndex = index;
      }
      continue;
    }
    const double depth = DepthOf(frame, P + origin);
    if (depth < zFront || depth > zBack) continue;
    if (p < dMin) {
      window = p + SimultaneousDistance;
      dMin = p;
      b2First = bb;
      Current = displaced;
    }
    Atom partner(site);
    partner.Element = static_cast<uint8_t>(species);
    partner.Position = P;
    partner.Abs = NullVector;
    partner.Org = site.Position;
    partners.Add(partner);
  }

  if (partners.NumberOfElements() == 0) {
    // The closest miss ahead among the sites not drawn yet: only those whose
    // bound lets them come closer to the path than the best so far are drawn.
    index = -1;
    for (const LatticeAtom& site : Atoms) {
      ++index;
      if (matters[index] != 0) continue;
      const Vector v0 = site.Position - R;
      const double p0 = Dot(v0, d);
      const double r02 = v0.Norm2();
      const double D = sites_.bound[index];
      if (p0 <= oldGhi - D) continue;
      const double b0 = std::sqrt(std::max(0.0, r02 - p0 * p0)) - D;
      if (b0 > 0.0 && b0 * b0 > b2) continue;
      const LatticeAtom displaced = Displaced(site, rng, thermalAmplitude);
      const Vector v = displaced.Position - R;
      const double p = Dot(v, d);
      if (!(oldGhi < p)) continue;
      const double bb = v.Norm2() - p * p;
      if (bb < InteractionRadius2[1]) continue;
      if (bb < b2 || (bb == b2 && index < missIndex)) {
        b2 = bb;
        ghiMiss = p;
        miss = displaced;
        missIndex = index;
      }
    }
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
