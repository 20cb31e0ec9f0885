#include "target/crystal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/check.h"
#include "core/crystal_frame.h"
#include "core/exit_status.h"
#include "core/wide_vectors.h"
#include "target/thermal.h"

namespace morvex {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians
// Half the space diagonal of a unit cube.
constexpr double kHalfDiagonal = 0.8660254037844386;
// Working values of the partner search before anything is found, angstrom.
constexpr double kFar = 4096.0;
constexpr double kSqrt3 = 1.7320508075688772;
// Margin (angstrom) for the rounding of lengths compared against a bound.
constexpr double kSureMargin = 1e-9;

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
  WorkingSetChanged();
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
  WorkingSetChanged();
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
  WorkingSetChanged();
}

int Crystal::SetParameters(double cellRange, double interactionRadius, double a, double b, double c,
                           double ghiLimit, double simultaneousDistance) {
  StoreParameters(cellRange, interactionRadius, Vector(a, b, c), ghiLimit, simultaneousDistance);
  Atoms.CopyFrom(Neighbours[0]);
  centre_ = 0;
  WorkingSetChanged();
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
    const Vector p = FrameComponents(frame, SitePosition(written));
    std::fprintf(f, "%s %#10.6g %#10.6g %#10.6g\n", symbol, p.x, p.y, p.z);
    ++written;
  }
  std::fclose(f);
  return written;
}

namespace {

// The turned positions, x = M r row by row, of `count` sites (padded to whole fours).
struct Turn {
  const double* M;
  const double *rx, *ry, *rz;
  double *x, *y, *z;
};

void TurnSites(const Turn& t, size_t count) {
  const double* const M = t.M;
#if defined(__SSE2__)
  __m128d m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm_set1_pd(M[k]);
  for (size_t i = 0; i < count; i += 2) {
    const __m128d px = _mm_loadu_pd(t.rx + i), py = _mm_loadu_pd(t.ry + i), pz = _mm_loadu_pd(t.rz + i);
    _mm_storeu_pd(t.x + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(m[0], px), _mm_mul_pd(m[1], py)), _mm_mul_pd(m[2], pz)));
    _mm_storeu_pd(t.y + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(m[3], px), _mm_mul_pd(m[4], py)), _mm_mul_pd(m[5], pz)));
    _mm_storeu_pd(t.z + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(m[6], px), _mm_mul_pd(m[7], py)), _mm_mul_pd(m[8], pz)));
  }
#else
  for (size_t i = 0; i < count; ++i) {
    const double px = t.rx[i], py = t.ry[i], pz = t.rz[i];
    t.x[i] = M[0] * px + M[1] * py + M[2] * pz;
    t.y[i] = M[3] * px + M[4] * py + M[5] * pz;
    t.z[i] = M[6] * px + M[7] * py + M[8] * pz;
  }
#endif
}

#if defined(MORVEX_HAS_AVX2_PATH)
// TurnSites four sites at a time, with the same operations in the same order.
__attribute__((target("avx2"))) void TurnSitesFourAtATime(const Turn& t, size_t count) {
  __m256d m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm256_set1_pd(t.M[k]);
  for (size_t i = 0; i < count; i += 4) {
    const __m256d px = _mm256_loadu_pd(t.rx + i), py = _mm256_loadu_pd(t.ry + i), pz = _mm256_loadu_pd(t.rz + i);
    _mm256_storeu_pd(t.x + i, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m[0], px), _mm256_mul_pd(m[1], py)),
                                            _mm256_mul_pd(m[2], pz)));
    _mm256_storeu_pd(t.y + i, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m[3], px), _mm256_mul_pd(m[4], py)),
                                            _mm256_mul_pd(m[5], pz)));
    _mm256_storeu_pd(t.z + i, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m[6], px), _mm256_mul_pd(m[7], py)),
                                            _mm256_mul_pd(m[8], pz)));
  }
}
#endif

}  // namespace

void Crystal::CentreOn(int s) {
  MORVEX_CHECK(s >= 0 && s < kMaxSites, "crystal.cpp");
  RequireAtoms(s == 0 ? Atoms : Neighbours[s]);
  centre_ = s;
  ResetOrientation();
}

int Crystal::Orient(const double M[9]) {
  RequireAtoms(CentreList());
  RequireAtoms(Neighbours[centre_]);
  UpdateLayout();
  SiteArrays& t = Layout();
  const Turn turn{M, t.refX.data(), t.refY.data(), t.refZ.data(), t.x.data(), t.y.data(), t.z.data()};
#if defined(MORVEX_HAS_AVX2_PATH)
  if (kWideVectors) {
    TurnSitesFourAtATime(turn, t.x.size());
  } else {
    TurnSites(turn, t.x.size());
  }
#else
  TurnSites(turn, t.x.size());
#endif
  return static_cast<int>(t.sites.size());
}

void Crystal::ResetOrientation() {
  RequireAtoms(CentreList());
  RequireAtoms(Neighbours[centre_]);
  UpdateLayout();
  SiteArrays& t = Layout();
  std::copy(t.refX.begin(), t.refX.end(), t.x.begin());
  std::copy(t.refY.begin(), t.refY.end(), t.y.begin());
  std::copy(t.refZ.begin(), t.refZ.end(), t.z.begin());
}

Vector Crystal::SitePosition(int i) {
  UpdateLayout();
  const SiteArrays& t = Layout();
  MORVEX_CHECK(i >= 0 && static_cast<size_t>(i) < t.sites.size(), "crystal.cpp");
  return Vector(t.x[static_cast<size_t>(i)], t.y[static_cast<size_t>(i)], t.z[static_cast<size_t>(i)]);
}

LatticeAtom Crystal::NearestSite(const Vector& point) {
  RequireAtoms(CentreList());
  UpdateLayout();
  const SiteArrays& t = Layout();
  const size_t n = t.sites.size();
  // In list order, as the list's own search: the first of equal distances
  // wins. No site from i on is nearer than closest[i] - |point|, so the
  // search stops once that exceeds the best distance (the working set is
  // sorted by distance from its origin, so this comes early).
  const double reach = point.Norm() + kSureMargin;
  double best = HUGE_VAL;
  size_t found = 0;
  for (size_t i = 0; i < n; ++i) {
    if (t.closest[i] - reach > best) break;
    const double distance = (Vector(t.x[i], t.y[i], t.z[i]) - point).Norm();
    if (distance < best) {
      best = distance;
      found = i;
    }
  }
  return SiteAt(found);
}

namespace {

// Largest length (angstrom) of a thermal displacement of a site, with a
// margin for rounding: each axis takes at most the largest table entry.
inline double DisplacementBound(const LatticeAtom& site, const double* amplitudes) {
  const double amplitude = std::max(amplitudes[site.Element1], amplitudes[site.Element2]);
  return kSqrt3 * kGaussQuantiles.z[kGaussEntries - 1] * amplitude * (1.0 + 1e-9) + 1e-12;
}

// The axes of thermal displacements, twelve bits each, two from every 24-bit
// draw (all its bits are uniform and independent): the upper eleven bits of
// a half pick the quantile, as trunc(u * 2048) of a uniform would, the lowest
// its sign. Lives for one search.
class AxisDraws {
 public:
  explicit AxisDraws(RanmarState& rng) : rng_(rng) {}

  // The three axes of a site: the spare half of the last draw and a new
  // draw, or two new draws whose last half is kept. One branch per site on
  // the spare (it flips from site to site, which predictors miss), not one per axis.
  Vector NextThree(double amplitude) {
    int32_t h0, h1, h2;
    if (spare_ >= 0) {
      const int32_t v = UniformInt(rng_);
      h0 = spare_;
      h1 = v >> kHalfBits;
      h2 = v & kHalfMask;
      spare_ = -1;
    } else {
      const int32_t v = UniformInt(rng_);
      const int32_t w = UniformInt(rng_);
      h0 = v >> kHalfBits;
      h1 = v & kHalfMask;
      h2 = w >> kHalfBits;
      spare_ = w & kHalfMask;
    }
    return {Axis(h0, amplitude), Axis(h1, amplitude), Axis(h2, amplitude)};
  }

  RanmarState& rng() { return rng_; }

 private:
  // The displacement of one axis from a half: the quantile from its upper
  // eleven bits, the sign from its lowest.
  static double Axis(int32_t half, double amplitude) {
    const double g = kGaussQuantiles.z[half >> 1] * amplitude;
    // The sign bit set from the draw's lowest bit, exactly -g or g: a branch
    // on a random bit is mispredicted half the time.
    return std::bit_cast<double>(std::bit_cast<uint64_t>(g) ^ (static_cast<uint64_t>(half & 1) << 63));
  }

  static constexpr int kHalfBits = 12;
  static constexpr int32_t kHalfMask = (1 << kHalfBits) - 1;
  static_assert(kGaussEntries == 1 << (kHalfBits - 1), "the quantile index takes eleven bits of a half");
  RanmarState& rng_;
  int32_t spare_ = -1;  // the unused half of the last draw, or -1
};

// A site's species and thermally displaced position (angstrom): the species
// drawn for a shared site, then one half draw per axis.
struct Displacement {
  int species;
  Vector position;
};

inline Displacement Displace(const LatticeAtom& site, const Vector& position, AxisDraws& draws,
                             const double* amplitudes) {
  // A pure site needs no draw for its species.
  int species = site.Element1;
  if (site.Fraction < 1.0 && site.Fraction <= Uniform(draws.rng())) species = site.Element2;
  return {species, position + draws.NextThree(amplitudes[species])};
}

inline LatticeAtom WithDisplacement(LatticeAtom site, const Displacement& d) {
  site.Element = static_cast<uint8_t>(d.species);
  site.Position = d.position;
  return site;
}

}  // namespace

void Crystal::UpdateLayout() {
  SiteArrays& t = Layout();
  const List<LatticeAtom>& hood = CentreList();
  const size_t n = static_cast<size_t>(hood.NumberOfElements());
  if (!t.layoutStale && t.sites.size() == n) return;
  // A length in whole fours for the vector tests; the extra sites are at
  // the origin with negative squared reaches, so that they never matter.
  const size_t padded = (n + 3) & ~size_t{3};
  t.sites.assign(hood.begin(), hood.end());
  for (std::vector<double>* v : {&t.refX, &t.refY, &t.refZ, &t.x, &t.y, &t.z}) v->assign(padded, 0.0);
  size_t i = 0;
  for (const LatticeAtom& site : hood) {
    t.refX[i] = t.x[i] = site.Position.x;
    t.refY[i] = t.y[i] = site.Position.y;
    t.refZ[i] = t.z[i] = site.Position.z;
    ++i;
  }
  t.matters.assign((padded + 63) / 64, 0);
  // The least distance from the origin of the sites from i on, with a margin
  // for the rounding of turned positions.
  t.closest.assign(n, 0.0);
  double least = HUGE_VAL;
  for (size_t k = n; k-- > 0;) {
    const double r = std::sqrt(t.refX[k] * t.refX[k] + t.refY[k] * t.refY[k] + t.refZ[k] * t.refZ[k]);
    least = std::min(least, r * (1.0 - 1e-12));
    t.closest[k] = least;
  }
  t.layoutStale = false;
  t.boundsStale = true;
}

void Crystal::UpdateSiteBounds(const double* amplitudes) {
  SiteArrays& t = Layout();
  // Bounds are made stale with the layout, so current bounds mean a current layout.
  bool current = !t.boundsStale && t.radius2 == InteractionRadius2[1] &&
                 t.sites.size() == static_cast<size_t>(CentreList().NumberOfElements());
  for (size_t k = 0; current && k < t.species.size(); ++k) {
    current = t.amplitude[t.species[k]] == amplitudes[t.species[k]];
  }
  if (current) return;
  UpdateLayout();
  const double radius = std::sqrt(InteractionRadius2[1]);
  t.species.clear();
  const size_t padded = t.x.size();
  t.bound.assign(padded, 0.0);
  for (std::vector<double>* v : {&t.near2, &t.reach2}) v->assign(padded, -1.0);
  for (size_t i = 0; i < t.sites.size(); ++i) {
    const LatticeAtom& site = t.sites[i];
    for (const uint8_t e : {site.Element1, site.Element2}) {
      if (std::find(t.species.begin(), t.species.end(), e) != t.species.end()) continue;
      t.species.push_back(e);
      t.amplitude[e] = amplitudes[e];
    }
    const double D = DisplacementBound(site, amplitudes);
    t.bound[i] = D;
    t.near2[i] = (kNearAtomRadius + D) * (kNearAtomRadius + D);
    t.reach2[i] = (radius + D) * (radius + D);
  }
  t.radius2 = InteractionRadius2[1];
  t.boundsStale = false;
}

namespace {

// The coordinates, bounds and path of one test of which sites matter.
struct SiteTest {
  const double* x;
  const double* y;
  const double* z;
  const double* bound;
  const double* near2;
  const double* reach2;
  Vector R;  // the moving atom, angstrom
  Vector d;  // its direction
  double oldGhi;
};

// Sets bit i of `matters` for each site i of `count` (padded to whole fours)
// that, displaced by at most its bound, could come within kNearAtomRadius of the
// atom or into the interaction cylinder ahead of it.
void MarkSites(const SiteTest& s, size_t count, uint64_t* matters) {
  const double *x = s.x, *y = s.y, *z = s.z, *bound = s.bound, *near2 = s.near2, *reach2 = s.reach2;
#if defined(__SSE2__)
  // Two sites at a time, with the operations of the scalar form in its order.
  const __m128d Rx = _mm_set1_pd(s.R.x), Ry = _mm_set1_pd(s.R.y), Rz = _mm_set1_pd(s.R.z);
  const __m128d dx = _mm_set1_pd(s.d.x), dy = _mm_set1_pd(s.d.y), dz = _mm_set1_pd(s.d.z);
  const __m128d ghi = _mm_set1_pd(s.oldGhi);
  for (size_t w = 0; w * 64 < count; ++w) {
    uint64_t bits = 0;
    const size_t end = std::min(count, w * 64 + 64);
    for (size_t i = w * 64; i < end; i += 2) {
      const __m128d vx = _mm_sub_pd(_mm_loadu_pd(x + i), Rx);
      const __m128d vy = _mm_sub_pd(_mm_loadu_pd(y + i), Ry);
      const __m128d vz = _mm_sub_pd(_mm_loadu_pd(z + i), Rz);
      const __m128d p0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, dx), _mm_mul_pd(vy, dy)), _mm_mul_pd(vz, dz));
      const __m128d r02 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy)), _mm_mul_pd(vz, vz));
      const __m128d near = _mm_cmple_pd(r02, _mm_loadu_pd(near2 + i));
      const __m128d ahead = _mm_cmpnle_pd(p0, _mm_sub_pd(ghi, _mm_loadu_pd(bound + i)));
      const __m128d inside = _mm_cmplt_pd(_mm_sub_pd(r02, _mm_mul_pd(p0, p0)), _mm_loadu_pd(reach2 + i));
      const uint64_t mask = static_cast<uint64_t>(_mm_movemask_pd(_mm_or_pd(near, _mm_and_pd(ahead, inside))));
      bits |= mask << (i - w * 64);
    }
    matters[w] = bits;
  }
#else
  const Vector R = s.R, d = s.d;
  for (size_t w = 0; w * 64 < count; ++w) {
    uint64_t bits = 0;
    const size_t end = std::min(count, w * 64 + 64);
    for (size_t i = w * 64; i < end; ++i) {
      const double vx = x[i] - R.x, vy = y[i] - R.y, vz = z[i] - R.z;
      const double p0 = vx * d.x + vy * d.y + vz * d.z;
      const double r02 = vx * vx + vy * vy + vz * vz;
      const bool m = (r02 <= near2[i]) | (!(p0 <= s.oldGhi - bound[i]) & (r02 - p0 * p0 < reach2[i]));
      bits |= static_cast<uint64_t>(m) << (i - w * 64);
    }
    matters[w] = bits;
  }
#endif
}

#if defined(MORVEX_HAS_AVX2_PATH)
// MarkSites four sites at a time, on processors that have the wider vectors;
// the same operations in the same order (no fused multiply-adds), so the same bits.
__attribute__((target("avx2"))) void MarkSitesFourAtATime(const SiteTest& s, size_t count, uint64_t* matters) {
  const double *x = s.x, *y = s.y, *z = s.z, *bound = s.bound, *near2 = s.near2, *reach2 = s.reach2;
  const __m256d Rx = _mm256_set1_pd(s.R.x), Ry = _mm256_set1_pd(s.R.y), Rz = _mm256_set1_pd(s.R.z);
  const __m256d dx = _mm256_set1_pd(s.d.x), dy = _mm256_set1_pd(s.d.y), dz = _mm256_set1_pd(s.d.z);
  const __m256d ghi = _mm256_set1_pd(s.oldGhi);
  for (size_t w = 0; w * 64 < count; ++w) {
    uint64_t bits = 0;
    const size_t end = std::min(count, w * 64 + 64);
    for (size_t i = w * 64; i < end; i += 4) {
      const __m256d vx = _mm256_sub_pd(_mm256_loadu_pd(x + i), Rx);
      const __m256d vy = _mm256_sub_pd(_mm256_loadu_pd(y + i), Ry);
      const __m256d vz = _mm256_sub_pd(_mm256_loadu_pd(z + i), Rz);
      const __m256d p0 =
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, dx), _mm256_mul_pd(vy, dy)), _mm256_mul_pd(vz, dz));
      const __m256d r02 =
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vy, vy)), _mm256_mul_pd(vz, vz));
      const __m256d near = _mm256_cmp_pd(r02, _mm256_loadu_pd(near2 + i), _CMP_LE_OQ);
      const __m256d ahead = _mm256_cmp_pd(p0, _mm256_sub_pd(ghi, _mm256_loadu_pd(bound + i)), _CMP_NLE_UQ);
      const __m256d inside =
          _mm256_cmp_pd(_mm256_sub_pd(r02, _mm256_mul_pd(p0, p0)), _mm256_loadu_pd(reach2 + i), _CMP_LT_OQ);
      const uint64_t mask =
          static_cast<uint64_t>(_mm256_movemask_pd(_mm256_or_pd(near, _mm256_and_pd(ahead, inside))));
      bits |= mask << (i - w * 64);
    }
    matters[w] = bits;
  }
}
#endif

}  // namespace

int Crystal::FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                          List<Vector>& nearAtoms) {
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
  int64_t missIndex = -1;

  RequireAtoms(CentreList());
  const double oldGhi = atom.Ghi + kLengthTolerance;
  MORVEX_CHECK_NAMED(oldGhi >= GhiLimit, "OldGhi>=GhiLimit", "crystal.cpp");
  const Vector R = atom.Position;
  const Vector d = atom.Dir;
  const Vector origin = atom.Abs - R;
  nearAtoms.Clear();
  AxisDraws draws(search.rng);

  // Thermal displacements are drawn only for the sites that, displaced by
  // at most their bound, could come within kNearAtomRadius of the atom or enter
  // the interaction cylinder ahead of it; no other site can be a partner or
  // a near atom, and each site's displacement is independent of the others.
  // The test runs over the coordinates in arrays, without branches, and
  // leaves one bit per site that matters.
  UpdateSiteBounds(thermalAmplitude);
  const SiteArrays& t = Layout();
  const size_t count = t.x.size();
  const double* const x = t.x.data();
  const double* const y = t.y.data();
  const double* const z = t.z.data();
  uint64_t* const matters = Layout().matters.data();
  const SiteTest test{x, y, z, t.bound.data(), t.near2.data(), t.reach2.data(), R, d, oldGhi};
#if defined(MORVEX_HAS_AVX2_PATH)
  if (kWideVectors) {
    MarkSitesFourAtATime(test, count, matters);
  } else {
    MarkSites(test, count, matters);
  }
#else
  MarkSites(test, count, matters);
#endif
  const size_t words = (count + 63) / 64;

  for (size_t w = 0; w < words; ++w) {
    for (uint64_t bits = matters[w]; bits != 0; bits &= bits - 1) {
      const size_t index = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      const Vector at(x[index], y[index], z[index]);
      if (window < kFar) {
        // Once a partner is known, a site wholly beyond its window can only be
        // a near atom (a miss no longer counts): without that, it is not drawn.
        const Vector v0 = at - R;
        if (Dot(v0, d) - t.bound[index] > window && v0.Norm2() > t.near2[index]) continue;
      }
      const LatticeAtom& site = t.sites[index];
      const Displacement displaced = Displace(site, at, draws, thermalAmplitude);
      const Vector& P = displaced.position;
      const Vector v = P - R;
      const double r2 = v.Norm2();
      if (r2 <= kNearAtomRadius2) nearAtoms.Add(P + origin);

      const double p = Dot(v, d);
      if (!(oldGhi < p && p <= window)) continue;
      const double bb = r2 - p * p;
      if (bb >= InteractionRadius2[1]) {
        if (bb < b2) {
          b2 = bb;
          ghiMiss = p;
          miss = WithDisplacement(site, displaced);
          missIndex = static_cast<int64_t>(index);
        }
        continue;
      }
      const double depth = DepthOf(frame, P + origin);
      if (depth < zFront || depth > zBack) continue;
      if (p < dMin) {
        window = p + SimultaneousDistance;
        dMin = p;
        b2First = bb;
        Current = WithDisplacement(site, displaced);
      }
      Atom partner(site);
      partner.Element = static_cast<uint8_t>(displaced.species);
      partner.Position = P;
      partner.Abs = NullVector;
      partner.Org = at;
      partners.Add(partner);
    }
  }

  if (partners.NumberOfElements() == 0) {
    // The closest miss ahead among the sites not drawn yet: only those whose
    // bound lets them come closer to the path than the best so far are drawn.
    const size_t n = t.sites.size();
    for (size_t index = 0; index < n; ++index) {
      if ((matters[index / 64] >> (index % 64) & 1) != 0) continue;
      const Vector at(x[index], y[index], z[index]);
      const Vector v0 = at - R;
      const double p0 = Dot(v0, d);
      const double r02 = v0.Norm2();
      const double D = t.bound[index];
      if (p0 <= oldGhi - D) continue;
      const double b0 = std::sqrt(std::max(0.0, r02 - p0 * p0)) - D;
      if (b0 > 0.0 && b0 * b0 > b2) continue;
      const LatticeAtom& site = t.sites[index];
      const Displacement displaced = Displace(site, at, draws, thermalAmplitude);
      const Vector v = displaced.position - R;
      const double p = Dot(v, d);
      if (!(oldGhi < p)) continue;
      const double bb = v.Norm2() - p * p;
      if (bb < InteractionRadius2[1]) continue;
      if (bb < b2 || (bb == b2 && static_cast<int64_t>(index) < missIndex)) {
        b2 = bb;
        ghiMiss = p;
        miss = WithDisplacement(site, displaced);
        missIndex = static_cast<int64_t>(index);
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
