// The lattice model: generation of the diamond lattice and the cell quantities,
// the working set, the limits, and the partner search with its thermal draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/ranmar.h"
#include "support/test_support.h"
#include "target/crystal.h"
#include "target/thermal.h"

namespace morvex {
namespace {

constexpr double kA = 5.431;  // silicon lattice parameter, angstrom
constexpr double kFarAway = 1e10;

// The species, thermal amplitudes and frame of the tests.
List<Species> species;
ThermalTable thermal;
const CrystalFrame kFrame;

// Silicon and germanium as the species, with their thermal amplitudes at
// `temperature` (negative: vibrations off).
void UseSilicon(double temperature) {
  species.Clear();
  species.Add(Species("Si", 28.086, 14, 645.0));
  species.Add(Species("Ge", 72.61, 32, 374.0));
  ThermalAmplitudes(species, temperature, thermal);
}

PartnerSearch Search(RanmarState& rng, double zFront, double zBack) {
  return PartnerSearch{rng, thermal, kFrame, zFront, zBack};
}

// The diamond lattice built as the layer builder does; buildRadius sets the
// reach of the working set, searchRadius the interaction cylinder.
Crystal Diamond(double buildRadius = 2.7155, double searchRadius = 2.7155, int second = 1, double fraction = 1.0,
                double simultaneous = 0.5) {
  Crystal c(1.5, buildRadius, Vector(kA, kA, kA), 0.1 + kLengthTolerance, simultaneous);
  c.MakeIt1(0, 0, 0, FACE_CENTERED, 1, second, fraction);
  c.MakeIt1(0.25, 0.25, 0.25, FACE_CENTERED, 1, second, fraction);
  c.MakeCell(kA, kA, kA, 90, 90, 90);
  c.MakeNeighbors(0, 0, 0);
  c.MakeNeighbors(0.25, 0.25, 0.25);
  c.SetParameters(1.5, searchRadius, kA, kA, kA, 0.1 + kLengthTolerance, simultaneous);
  return c;
}

Atom Mover(const Vector& position, const Vector& direction, double ghi) {
  Atom a;
  a.Position = position;
  a.Abs = position;
  a.Dir = direction.Normalized();
  a.Ghi = ghi;
  return a;
}

TEST(CrystalTest, DiamondLatticeAndCellQuantities) {
  UseSilicon(300);
  Crystal c(1.5, 2.7155, Vector(kA, kA, kA), 0.1, 0.5);
  EXPECT_EQ(c.MakeIt1(0, 0, 0, FACE_CENTERED, 1, 1, 1.0), 864);
  EXPECT_EQ(c.MakeIt1(0.25, 0.25, 0.25, FACE_CENTERED, 1, 1, 1.0), 1728);
  EXPECT_EQ(c.HalfCells[0], 3);
  EXPECT_EQ(c.MakeCell(kA, kA, kA, 90, 90, 90), 1728);
  EXPECT_EQ(c.SiteCount, -1);
  EXPECT_NEAR(c.CellVolume, kA * kA * kA, 1e-9);
  EXPECT_NEAR(c.CellVolume, 160.19, 0.005);
  EXPECT_NEAR(c.AtomicDensity, 8.0 / (kA * kA * kA) * 1e24, 1e12);
  EXPECT_NEAR(c.AtomicDensity / 1e22, 4.994, 0.0005);
  EXPECT_NEAR(std::sqrt(c.MeanAtomicRadius2), std::cbrt(3.0 * kA * kA * kA / (4.0 * M_PI * 8.0)), 1e-12);
  EXPECT_NEAR(std::sqrt(c.MeanAtomicRadius2), 1.6846, 0.00005);

  c.MakeNeighbors(0, 0, 0);
  c.MakeNeighbors(0.25, 0.25, 0.25);
  c.SetParameters(1.5, 2.7155, kA, kA, kA, 0.1, 0.5);
  // Neighbourhood radius 5.431 * sqrt(3) / 2 + 2.7155 = 7.4189 A.
  ASSERT_EQ(c.Atoms.NumberOfElements(), 87);
  double last = -1.0;
  int bonded = 0;
  for (const LatticeAtom& a : c.Atoms) {
    const double r = a.Position.Norm();
    EXPECT_GE(r, last);
    EXPECT_LT(r, 7.4189);
    last = r;
    if (std::fabs(r - kA * std::sqrt(3.0) / 4) < 1e-9) ++bonded;
  }
  EXPECT_EQ(c.Atoms.Begin().Position, NullVector);
  EXPECT_EQ(bonded, 4);  // the tetrahedral bonds, 2.3517 A
  EXPECT_EQ(c.Neighbours[1].NumberOfElements(), 87);
}

TEST(CrystalTest, FoldingAndTypeOffsets) {
  Crystal c(kA, kA, kA);
  c.MakeIt1(0.75, 0.5, 0.25, PRIMITIVE, 1, 1, 1.0);
  // Folded to (-0.25, -0.5, -0.25), z laid out negative: first cell (-3, -3, -3).
  const Vector first = c.Atoms.Begin().Position;
  EXPECT_EQ(first, Vector(-0.25 - 3, -0.5 - 3, -0.25 + 3));

  struct Case {
    int type;
    Vector offset;  // second atom of the first cell minus the corner, stored z negated
  } cases[] = {{BODY_CENTERED, {0.5, 0.5, -0.5}}, {A_END_CENTERED, {0.5, 0.5, 0}},
               {B_END_CENTERED, {0, 0.5, -0.5}},  {C_END_CENTERED, {0.5, 0, -0.5}},
               {FACE_CENTERED, {0.5, 0.5, 0}}};
  for (const Case& k : cases) {
    Crystal t(kA, kA, kA);
    EXPECT_EQ(t.MakeIt1(0, 0, 0, k.type, 1, 1, 1.0), k.type == FACE_CENTERED ? 864 : 432);
    const Vector corner = t.Atoms.Begin().Position;
    EXPECT_EQ(t.Atoms.Next()->Position - corner, k.offset) << k.type;
  }
}

TEST(CrystalTest, HexagonalCellMatrix) {
  Crystal c(3.0, 3.0, 5.0);
  c.MakeIt1(0, 0, 0, PRIMITIVE, 1, 1, 1.0);
  c.MakeCell(3.0, 3.0, 5.0, 90, 90, 120);
  // Fractional (0, 1, 0) becomes (b cos 120, b sin 120, 0).
  bool found = false;
  for (const LatticeAtom& a : c.Atoms)
    found |= std::fabs(a.Position.x + 1.5) < 1e-9 && std::fabs(a.Position.y - 3.0 * std::sqrt(0.75)) < 1e-9 &&
             a.Position.z == 0.0;
  EXPECT_TRUE(found);
  EXPECT_NEAR(c.CellVolume, 3.0 * 3.0 * 5.0 * std::sqrt(0.75), 1e-9);
}

TEST(CrystalDeathTest, LimitsAndConsistencyConditions) {
  Crystal c(kA, kA, kA);
  for (int s = 0; s < kMaxSites; ++s) c.MakeIt1(0.01 * s, 0, 0, PRIMITIVE, 1, 1, 1.0);
  EXPECT_EQ(c.SiteCount, 29);
  EXPECT_EXIT(c.MakeIt1(0.5, 0, 0, PRIMITIVE, 1, 1, 1.0), testing::ExitedWithCode(401 & 0xFF),
              "Crystal::MakeIt1, Maximum number of lattice sites reached 30 30");
  c.MakeCell(kA, kA, kA, 90, 90, 90);
  for (int s = 0; s < kMaxSites; ++s) c.MakeNeighbors(0.01 * s, 0, 0);
  EXPECT_EXIT(c.MakeNeighbors(0.5, 0, 0), testing::ExitedWithCode(401 & 0xFF),
              "Crystal::MakeNeighbors, Maximum number of lattice sites reached");

  Crystal d(kA, kA, kA);
  EXPECT_EXIT(d.MakeIt1(0, 0, 0, 7, 1, 1, 1.0), testing::ExitedWithCode(kConsistencyStatus & 0xFF),
              "Type>=PRIMITIVE && Type<=FACE_CENTERED.*crystal");
  d.MakeIt1(0, 0, 0, PRIMITIVE, 1, 1, 1.0);
  EXPECT_EXIT(d.MakeCell(kA, 0, kA, 90, 90, 90), testing::ExitedWithCode(kConsistencyStatus & 0xFF), "a>0 && b>0 && c>0");
  EXPECT_EXIT(d.MakeCell(kA, kA, kA, 90, 0, 90), testing::ExitedWithCode(kConsistencyStatus & 0xFF),
              "Alpha>0 && Beta>0 && Gamma>0");

  UseSilicon(300);
  Crystal e = Diamond();
  List<Atom> partners;
  List<Vector> near;
  RanmarState rng;
  double b2;
  Atom a = Mover(NullVector, UnitX, 0.05);
  EXPECT_EXIT(e.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near),
              testing::ExitedWithCode(kConsistencyStatus & 0xFF), "OldGhi>=GhiLimit");
  Crystal empty(kA, kA, kA);
  EXPECT_EXIT(empty.ResetOrientation(), testing::ExitedWithCode(kConsistencyStatus & 0xFF), "Begin!=0L");
}

TEST(CrystalTest, XyzFileInTheLaboratoryFrame) {
  UseSilicon(300);
  Crystal c = Diamond();
  test::TempDir dir;
  EXPECT_EQ(c.ShowToXMol(dir.File("Layer_01.xyz").c_str(), species, kFrame), 87);
  // The origin, then the first bonded atom in generation order (z laid out negative).
  const std::string text = test::ReadFile(dir.File("Layer_01.xyz"));
  EXPECT_EQ(text.rfind("87\n\nSi    0.00000    0.00000    0.00000\nSi    1.35775   -1.35775    1.35775\n", 0), 0u);
  EXPECT_EXIT(c.ShowToXMol("/nonexistent-folder/x.xyz", species, kFrame), testing::ExitedWithCode(300 & 0xFF),
              "# Error: Crystal::ShowToXMol, Can not open the file /nonexistent-folder/x.xyz");
}

TEST(CrystalTest, OrientTurnsTheWorkingSetAndResetRestoresIt) {
  UseSilicon(300);
  Crystal c = Diamond();
  const double quarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // about z
  EXPECT_EQ(c.Orient(quarterTurn), 87);
  int i = 0;
  for (const LatticeAtom& ref : c.Neighbours[0]) {
    EXPECT_EQ(c.SitePosition(i++), Vector(-ref.Position.y, ref.Position.x, ref.Position.z));
  }
  // The nearest site is found among the turned positions: a bonded neighbour
  // of the origin atom, turned, is nearest to a point just short of it.
  const Vector bonded = c.Neighbours[0].Goto(2).Position;
  const Vector turned(-bonded.y, bonded.x, bonded.z);
  const LatticeAtom nearest = c.NearestSite(0.95 * turned);
  EXPECT_EQ(nearest.Position, turned);
  EXPECT_EQ(nearest.Site, 1);
  c.ResetOrientation();
  i = 0;
  for (const LatticeAtom& ref : c.Neighbours[0]) EXPECT_EQ(c.SitePosition(i++), ref.Position);
  // Equal distances: the first site in list order wins, as in the list's own search.
  const Vector between = 0.5 * bonded;  // halfway along the bond from the origin atom
  EXPECT_EQ(c.NearestSite(between).Position, c.Atoms.FindMin(Crystal::SiteDistance, between).Position);
  EXPECT_EQ(c.NearestSite(between).Position, NullVector);
}

// Cristobalite-like silica (a = 7.03 A): silicon (1) on the diamond sites,
// oxygen (2) halfway along every Si-Si bond, 1.5222 A from both.
Crystal Silica() {
  constexpr double a = 7.03;
  Crystal c(1.5, 2.7155, Vector(a, a, a), 0.1 + kLengthTolerance, 0.5);
  const Vector sites[] = {{0, 0, 0},           {0.25, 0.25, 0.25},    {0.125, 0.125, 0.125},
                          {0.125, -0.125, -0.125}, {-0.125, 0.125, -0.125}, {-0.125, -0.125, 0.125}};
  for (int s = 0; s < 6; ++s) c.MakeIt1(sites[s].x, sites[s].y, sites[s].z, FACE_CENTERED, s < 2 ? 1 : 2, s < 2 ? 1 : 2, 1.0);
  c.MakeCell(a, a, a, 90, 90, 90);
  for (const Vector& p : sites) c.MakeNeighbors(p.x, p.y, p.z);
  c.SetParameters(1.5, 2.7155, a, a, a, 0.1 + kLengthTolerance, 0.5);
  return c;
}

// A turn around an atom must keep that atom's own surroundings: in silica a
// silicon has four oxygens at the bond length, an oxygen two silicons.
TEST(CrystalTest, CentreOnASiteGivesItsOwnSurroundings) {
  Crystal c = Silica();
  EXPECT_EQ(c.CentreSite(), 0);
  const double bond = 7.03 * std::sqrt(3.0) / 8;
  const double quarterTurn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    int site, bonded, species;  // atoms at the bond length and their species
  } cases[] = {{0, 4, 2}, {1, 4, 2}, {2, 2, 1}, {3, 2, 1}, {5, 2, 1}, {0, 4, 2}};
  for (const Case& k : cases) {
    c.Orient(quarterTurn);  // the centre starts unturned
    c.CentreOn(k.site);
    EXPECT_EQ(c.CentreSite(), k.site);
    const LatticeAtom origin = c.NearestSite(NullVector);
    EXPECT_EQ(origin.Position, NullVector) << k.site;
    EXPECT_EQ(origin.Site, k.site);
    int bonded = 0, i = 0;
    for (const LatticeAtom& ref : c.Neighbours[k.site]) {
      ASSERT_EQ(c.SitePosition(i++), ref.Position);
      if (std::fabs(ref.Position.Norm() - bond) > 1e-9) continue;
      ++bonded;
      EXPECT_EQ(ref.Element, k.species) << k.site;
      // The search meets the bonded atom there, with its own site.
      const LatticeAtom found = c.NearestSite(0.9 * ref.Position);
      EXPECT_EQ(found.Position, ref.Position);
      EXPECT_EQ(found.Site, ref.Site);
    }
    EXPECT_EQ(bonded, k.bonded) << k.site;
    // Nothing nearer than the bond: the origin atom stays the nearest for a point within half of it.
    EXPECT_GT(c.Neighbours[k.site].Goto(2).Position.Norm(), bond - 1e-9);
  }
}

// The nearest-site search stops early by the distances of the sites from the
// origin: it must find what looking at every turned site finds.
TEST(CrystalTest, NearestSiteAsLookingAtEverySite) {
  UseSilicon(300);
  Crystal c = Diamond();
  const double M[9] = {0.36, 0.48, -0.8, -0.8, 0.6, 0.0, 0.48, 0.64, 0.6};  // a rotation
  c.Orient(M);
  RanmarState points;
  Seed(points, 12, 34);
  for (int n = 0; n < 2000; ++n) {
    // Points out to twice the cell, beyond the working set's reach.
    const Vector p = 2 * kA * Vector(Uniform(points) - 0.5, Uniform(points) - 0.5, Uniform(points) - 0.5);
    int first = 0;
    double least = kFarAway;
    for (int i = 0; i < c.Atoms.NumberOfElements(); ++i) {
      const double r = (c.SitePosition(i) - p).Norm();
      if (r < least) {
        least = r;
        first = i;
      }
    }
    ASSERT_EQ(c.NearestSite(p).Position, c.SitePosition(first)) << p;
  }
}

// Mean of the samples and its standard error.
struct MeanAndError {
  double mean, error;
};
MeanAndError Statistics(const std::vector<double>& v) {
  double s = 0, s2 = 0;
  for (double x : v) { s += x; s2 += x * x; }
  const double n = static_cast<double>(v.size());
  const double mean = s / n;
  return {mean, std::sqrt((s2 / n - mean * mean) / (n - 1))};
}

// The three axes of a displacement share generator draws: each must still
// follow the quantile table (mean 0, variance A^2, half of the lengths below
// the table's middle entry), and the axes must be independent of each other.
TEST(FindPartnersTest, ThermalDisplacementsHaveTheSpeciesAmplitude) {
  UseSilicon(300);
  const double amplitude = thermal.amplitude[1];
  ASSERT_NEAR(amplitude, 0.06477, 0.00002);
  Crystal c = Diamond();
  RanmarState rng;
  Seed(rng, 1802, 9373);
  List<Atom> partners;
  List<Vector> near;
  std::vector<double> g[3];
  // From 1 A before the atom at the origin, the near list holds the origin atom
  // displaced (its first entry: the working set is sorted by distance).
  for (int n = 0; n < 20000; ++n) {
    Atom a = Mover(Vector(-1.0, 0, 0), UnitX, 0.1 + kLengthTolerance);
    double b2;
    c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near);
    partners.Clear();
    const Vector p = near.Begin();
    g[0].push_back(p.x);
    g[1].push_back(p.y);
    g[2].push_back(p.z);
  }
  const double middle = kGaussQuantiles.z[kGaussEntries / 2 - 1] * amplitude;
  // The variance of the table's law, a little below A^2 (its tail is cut).
  double m2 = 0;
  for (double z : kGaussQuantiles.z) m2 += z * z / kGaussEntries;
  const double variance = m2 * amplitude * amplitude;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<double> squares, below;
    for (double v : g[axis]) {
      squares.push_back(v * v);
      below.push_back(std::fabs(v) <= middle ? 1.0 : 0.0);
    }
    const MeanAndError m = Statistics(g[axis]);
    EXPECT_NEAR(m.mean, 0.0, 4 * m.error) << axis;
    const MeanAndError s = Statistics(squares);
    EXPECT_NEAR(s.mean, variance, 4 * s.error) << axis;
    const MeanAndError h = Statistics(below);
    EXPECT_NEAR(h.mean, 0.5, 4 * h.error) << axis;
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    std::vector<double> products, squareProducts, si, sj;
    for (size_t n = 0; n < g[i].size(); ++n) {
      products.push_back(g[i][n] * g[j][n]);
      squareProducts.push_back(g[i][n] * g[i][n] * g[j][n] * g[j][n]);
    }
    const MeanAndError p = Statistics(products);
    EXPECT_NEAR(p.mean, 0.0, 4 * p.error) << i << j;
    // Independent magnitudes: E[gi^2 gj^2] = E[gi^2] E[gj^2].
    const MeanAndError q = Statistics(squareProducts);
    EXPECT_NEAR(q.mean, variance * variance, 4 * q.error) << i << j;
  }
}

TEST(FindPartnersTest, FillsNearAtomsWithAbsolutePositions) {
  UseSilicon(300);
  Crystal c = Diamond();
  RanmarState rng;
  Seed(rng, 11, 22);
  List<Atom> partners;
  List<Vector> near;
  near.Add(Vector(9, 9, 9));  // emptied by the search
  const Vector shift(100.0, 50.0, -20.0);  // absolute position of the crystal origin
  Atom a = Mover(Vector(-0.5, 0, 0), UnitX, 0.1 + kLengthTolerance);
  a.Abs = a.Position + shift;
  double b2;
  c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near);
  // Within 3 A of (-0.5, 0, 0): the origin atom and its four bonded neighbours
  // (2.10 and 2.67 A); the next atoms lie beyond 3.5 A. Vibrations stay below 0.22 A.
  ASSERT_EQ(near.NumberOfElements(), 5);
  for (const Vector& p : near) EXPECT_LE((p - a.Abs).Norm(), 3.0);
  EXPECT_LT((near.Begin() - shift).Norm(), 0.4);
}

// What one partner search finds, for comparing two ways of making it.
struct SearchOutcome {
  double partners = 0, nearAtoms = 0, b2 = 0, ghi = 0;
};

// The search written out plainly: every atom of the working set displaced,
// then the nearest atom ahead within the cylinder and those that collide with
// it; without partners, the closest miss ahead.
SearchOutcome EagerSearch(const Crystal& c, const Atom& a, RanmarState& rng) {
  const double amplitude = thermal.amplitude[1];
  const double oldGhi = a.Ghi + kLengthTolerance;
  const double radius2 = c.InteractionRadius * c.InteractionRadius;
  std::vector<double> p, bb;
  SearchOutcome out;
  double missB2 = 1e300, missGhi = c.GhiLimit;
  for (const LatticeAtom& site : c.Atoms) {
    Vector g;
    for (double* axis : {&g.x, &g.y, &g.z}) {
      *axis = kGaussQuantiles.z[static_cast<int>(Uniform(rng) * kGaussEntries)] * amplitude;
      if (Uniform(rng) < 0.5) *axis = -*axis;
    }
    const Vector v = site.Position + g - a.Position;
    if (v.Norm() <= 3.0) out.nearAtoms += 1;
    const double along = Dot(v, a.Dir);
    if (along <= oldGhi) continue;
    const double b = v.Norm2() - along * along;
    if (b < radius2) {
      p.push_back(along);
      bb.push_back(b);
    } else if (b < missB2) {
      missB2 = b;
      missGhi = along;
    }
  }
  if (p.empty()) {
    out.ghi = missGhi;
    return out;
  }
  const size_t first = std::min_element(p.begin(), p.end()) - p.begin();
  out.b2 = bb[first];
  for (size_t i = 0; i < p.size(); ++i) {
    const double behind = p[i] - p[first];
    const double limit = radius2 - behind * behind;
    if (behind <= 0 || (behind <= c.SimultaneousDistance && bb[i] <= limit && bb[first] <= limit)) {
      out.partners += 1;
      out.b2 = std::min(out.b2, bb[i]);
    }
  }
  return out;
}

// The search draws displacements only for the atoms that can matter: what it
// finds must follow the same law as displacing every atom.
TEST(FindPartnersTest, SameOutcomesAsDisplacingEveryAtom) {
  UseSilicon(300);
  // A working set reaching 14.7 A searched with a 1.5 A radius, so that paths
  // along the <110> channel end in misses.
  Crystal c = Diamond(10.0, 1.5);
  RanmarState rng, eager, paths;
  Seed(rng, 31, 41);
  Seed(eager, 59, 26);
  Seed(paths, 53, 58);
  List<Atom> partners;
  List<Vector> near;
  std::vector<double> lazyValues[4], eagerValues[4];
  for (int n = 0; n < 20000; ++n) {
    // Half the paths start near the origin atom in a random direction, half
    // near the centre of the <110> channel, nearly along it.
    Vector start(2.0 * Uniform(paths) - 1.0, 2.0 * Uniform(paths) - 1.0, 2.0 * Uniform(paths) - 1.0);
    Vector dir;
    if (n % 2 == 0) {
      CrystalFrame f;
      RandomRotation(paths, f);
      dir = f.Z;
    } else {
      start = Vector(0, 0, 3 * kA / 8) + 0.4 * start;
      dir = Vector(1 + 0.1 * Uniform(paths), 1 + 0.1 * Uniform(paths), 0.1 * Uniform(paths) - 0.05);
    }
    Atom a = Mover(start, dir, 0.1 + kLengthTolerance);
    double b2;
    const int found = c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near);
    partners.Clear();
    const SearchOutcome e = EagerSearch(c, Mover(start, dir, 0.1 + kLengthTolerance), eager);
    lazyValues[0].push_back(found);
    lazyValues[1].push_back(near.NumberOfElements());
    (found > 0 ? lazyValues[2] : lazyValues[3]).push_back(found > 0 ? b2 : a.Ghi);
    eagerValues[0].push_back(e.partners);
    eagerValues[1].push_back(e.nearAtoms);
    (e.partners > 0 ? eagerValues[2] : eagerValues[3]).push_back(e.partners > 0 ? e.b2 : e.ghi);
  }
  const char* what[4] = {"partners", "near atoms", "b2 of a collision", "Ghi of a miss"};
  for (int k = 0; k < 4; ++k) {
    const MeanAndError l = Statistics(lazyValues[k]), r = Statistics(eagerValues[k]);
    EXPECT_NEAR(l.mean, r.mean, 4 * std::hypot(l.error, r.error)) << what[k];
  }
}

// Without vibrations the search is certain: sites left undrawn (beyond the
// window of a partner already found, or unable to matter) must change nothing
// of what displacing every atom finds, for any window of simultaneous partners.
TEST(FindPartnersTest, WithoutVibrationsExactlyAsDisplacingEveryAtom) {
  UseSilicon(-1.0);
  for (const double simultaneous : {0.0, 0.5, 3.0}) {
    Crystal c = Diamond(10.0, 2.7155, 1, 1.0, simultaneous);
    RanmarState rng, eager, paths;
    Seed(rng, 7, 8);
    Seed(paths, 9, 10);
    List<Atom> partners;
    List<Vector> near;
    for (int n = 0; n < 2000; ++n) {
      const Vector start(Uniform(paths) - 0.5, Uniform(paths) - 0.5, Uniform(paths) - 0.5);
      CrystalFrame f;
      RandomRotation(paths, f);
      Atom a = Mover(kA * start, f.Z, 0.1 + kLengthTolerance);
      double b2;
      const int found = c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near);
      partners.Clear();
      const SearchOutcome e = EagerSearch(c, Mover(kA * start, f.Z, 0.1 + kLengthTolerance), eager);
      ASSERT_EQ(found, e.partners) << simultaneous << " path " << n;
      EXPECT_EQ(near.NumberOfElements(), e.nearAtoms) << simultaneous << " path " << n;
      EXPECT_EQ(found > 0 ? b2 : a.Ghi, found > 0 ? e.b2 : e.ghi) << simultaneous << " path " << n;
    }
  }
}

// The search keeps the working set's positions and displacement bounds
// between calls: after a turn of the crystal or a new temperature it must find
// exactly what a crystal built afresh in that state finds with the same draws.
TEST(FindPartnersTest, AfterATurnOrANewTemperatureAsAFreshCrystal) {
  const double M[9] = {0.36, 0.48, -0.8, -0.8, 0.6, 0.0, 0.48, 0.64, 0.6};  // a rotation
  const struct {
    const char* what;
    bool turn, turnBack;
    double temperature;  // K, of the later searches
  } kCases[] = {{"turned", true, false, 300}, {"hotter", false, false, 1500}, {"turned back", false, true, 300}};
  for (const auto& k : kCases) {
    UseSilicon(300);
    Crystal used = Diamond(), fresh = Diamond();
    RanmarState rng, freshRng, paths;
    Seed(rng, 3, 4);
    Seed(paths, 8, 9);
    List<Atom> partners;
    List<Vector> near;
    double b2;
    Atom warmUp = Mover(Vector(-0.5, 0, 0), UnitX, 0.1 + kLengthTolerance);
    used.FindPartners(partners, warmUp, b2, Search(rng, -kFarAway, kFarAway), near);
    partners.Clear();
    if (k.turn) {
      used.Orient(M);
      fresh.Orient(M);
    } else if (k.turnBack) {
      used.Orient(M);
      used.ResetOrientation();
    }
    UseSilicon(k.temperature);
    for (int n = 0; n < 200; ++n) {
      const Vector start(Uniform(paths) - 0.5, Uniform(paths) - 0.5, Uniform(paths) - 0.5);
      const Vector dir(Uniform(paths) - 0.5, Uniform(paths) - 0.5, Uniform(paths) - 0.5);
      freshRng = rng;
      Atom a = Mover(start, dir, 0.1 + kLengthTolerance), b = a;
      List<Atom> freshPartners;
      List<Vector> freshNear;
      double freshB2;
      ASSERT_EQ(used.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near),
                fresh.FindPartners(freshPartners, b, freshB2, Search(freshRng, -kFarAway, kFarAway), freshNear))
          << k.what;
      EXPECT_EQ(b2, freshB2) << k.what;
      EXPECT_EQ(a.Ghi, b.Ghi) << k.what;
      EXPECT_EQ(near.NumberOfElements(), freshNear.NumberOfElements()) << k.what;
      partners.Clear();
    }
  }
}

TEST(FindPartnersTest, SharedSiteYieldsTheFirstSpeciesWithItsFraction) {
  UseSilicon(300);
  Crystal c = Diamond(2.7155, 2.7155, 2, 0.25);
  RanmarState rng;
  Seed(rng, 5, 7);
  List<Atom> partners;
  List<Vector> near;
  std::vector<double> first;
  for (int n = 0; n < 4000; ++n) {
    Atom a = Mover(Vector(-1.0, 0.1, 0.05), UnitX, 0.1 + kLengthTolerance);
    double b2;
    c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near);
    for (const Atom& p : partners) first.push_back(p.Element == 1 ? 1.0 : 0.0);
    partners.Clear();
  }
  const MeanAndError m = Statistics(first);
  EXPECT_NEAR(m.mean, 0.25, 4 * m.error);
}

// A cubic lattice of 3 A without vibrations: atoms along the path at exactly known distances.
Crystal Cubic(double radius, double simultaneous) {
  Crystal c(1.5, radius, Vector(3, 3, 3), 0.1 + kLengthTolerance, simultaneous);
  c.MakeIt1(0, 0, 0, PRIMITIVE, 1, 1, 1.0);
  c.MakeCell(3, 3, 3, 90, 90, 90);
  c.MakeNeighbors(0, 0, 0);
  c.SetParameters(1.5, radius, 3, 3, 3, 0.1 + kLengthTolerance, simultaneous);
  return c;
}

TEST(FindPartnersTest, WindowOfSimultaneousPartners) {
  UseSilicon(-1.0);
  // From (-1, 0, 0) along x: atoms on the path at 1, 4, 7 A; the four atoms at
  // 3 A from the path (b^2 = 9) lie inside a radius of 3.2 A.
  struct Case {
    const char* what;
    double simultaneous;
    bool atOldGhi;
    int partners;
    double dmin;
  } cases[] = {
      {"only the nearest plane", 0.0, false, 5, 1.0},
      {"window just short of the next atom", 3.0 - 1e-9, false, 5, 1.0},
      {"next atom exactly at the window end", 3.0, false, 6, 1.0},
      {"an atom exactly at OldGhi is passed", 0.0, true, 5, 4.0},
  };
  for (const Case& k : cases) {
    Crystal c = Cubic(3.2, k.simultaneous);
    double ghi = 0.1 + kLengthTolerance;
    if (k.atOldGhi) {
      ghi = 1.0 - kLengthTolerance;
      while (ghi + kLengthTolerance < 1.0) ghi = std::nextafter(ghi, 2.0);
      while (ghi + kLengthTolerance > 1.0) ghi = std::nextafter(ghi, 0.0);
      ASSERT_EQ(ghi + kLengthTolerance, 1.0);
    }
    Atom a = Mover(Vector(-1, 0, 0), UnitX, ghi);
    RanmarState rng;
    List<Atom> partners;
    List<Vector> near;
    double b2;
    EXPECT_EQ(c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near), k.partners) << k.what;
    EXPECT_EQ(b2, 0.0) << k.what;
    EXPECT_EQ(c.Current.Position, Vector(k.dmin - 1, 0, 0)) << k.what;
    for (const Atom& p : partners) {
      EXPECT_EQ(p.Org, p.Position) << k.what;  // no vibration
      EXPECT_EQ(p.Dir, UnitX);
      EXPECT_EQ(p.Ghi, 0.1);
      EXPECT_EQ(p.Weight, 1.0);
      EXPECT_EQ(p.Abs, NullVector);
    }
  }
}

TEST(FindPartnersTest, MissesAdvanceGhiAndSurfacesExcludeAtoms) {
  UseSilicon(-1.0);
  Crystal c = Cubic(1.0, 0.5);
  RanmarState rng;
  List<Atom> partners;
  List<Vector> near;
  double b2;
  // Off the atom rows by 1.5 A in y and z: nothing inside 1 A; the closest miss
  // (b^2 = 4.5) lies 1 A ahead.
  Atom a = Mover(Vector(-1, 1.5, 1.5), UnitX, 0.1 + kLengthTolerance);
  EXPECT_EQ(c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near), 0);
  EXPECT_DOUBLE_EQ(b2, 4.5);
  EXPECT_DOUBLE_EQ(a.Ghi, 1.0);
  EXPECT_EQ(c.Current.Element, 1);

  // Everything behind: Ghi falls back to the limit and Current is the null atom.
  Atom behind = Mover(Vector(100, 0, 0), UnitX, 0.1 + kLengthTolerance);
  EXPECT_EQ(c.FindPartners(partners, behind, b2, Search(rng, -kFarAway, kFarAway), near), 0);
  EXPECT_EQ(behind.Ghi, c.GhiLimit);
  EXPECT_EQ(c.Current.Element, 0);
  EXPECT_EQ(c.Current.Position, NullVector);

  // Atoms beyond the back surface are no partners.
  Atom ahead = Mover(Vector(-1, 0, 0), UnitX, 0.1 + kLengthTolerance);
  EXPECT_EQ(c.FindPartners(partners, ahead, b2, Search(rng, -kFarAway, 2.5), near), 1);
  partners.Clear();
  EXPECT_EQ(c.FindPartners(partners, ahead, b2, Search(rng, -kFarAway, -0.5), near), 0);
}

TEST(FindPartnersTest, ChannelAlong110IsFreeOfPartners) {
  UseSilicon(300);
  // A working set reaching 14.7 A, searched with a 1.5 A interaction radius.
  Crystal c = Diamond(10.0, 1.5);
  RanmarState rng;
  Seed(rng, 3, 4);
  const Vector d(1, 1, 0);
  List<Atom> partners;
  List<Vector> near;
  // The centre of the <110> channel: 3a/8 from the atom rows on either side,
  // 2.0366 A from the four nearest rows.
  const Vector centre(0, 0, 3 * kA / 8);
  double smallest = kFarAway;
  Atom a = Mover(centre, d, 0.1 + kLengthTolerance);
  int steps = 0;
  // Walk along the path by misses for 3.3 repeat distances of the <110> rows (a / sqrt 2).
  while (a.Ghi < 3.3 * kA / std::sqrt(2.0) && steps < 1000) {
    double b2;
    ASSERT_EQ(c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near), 0) << a.Ghi;
    smallest = std::min(smallest, b2);
    ++steps;
  }
  EXPECT_GT(a.Ghi, 3.3 * kA / std::sqrt(2.0));
  EXPECT_NEAR(std::sqrt(smallest), 3 * kA / 8, 0.3);  // the rows, shaken by 0.065 A vibrations

  // Along an atom row the same path meets partners at once.
  Atom row = Mover(Vector(0.3, 0.3, 0), d, 0.1 + kLengthTolerance);
  double b2;
  EXPECT_GT(c.FindPartners(partners, row, b2, Search(rng, -kFarAway, kFarAway), near), 0);
}

TEST(FindPartnersTest, RandomPathsMeetAtomsAtTheMeanSpacing) {
  UseSilicon(-1.0);
  const double radius = 1.0, length = 4.0;
  Crystal c = Diamond(10.0, radius, 1, 1.0, 0.0);
  RanmarState rng;
  Seed(rng, 101, 202);
  List<Atom> partners;
  List<Vector> near;
  std::vector<double> counts;
  const double start = 0.1 + kLengthTolerance;
  for (int n = 0; n < 4000; ++n) {
    // A start point uniform over the cell and a direction uniform over the sphere.
    const Vector r((Uniform(rng) - 0.5) * kA, (Uniform(rng) - 0.5) * kA, (Uniform(rng) - 0.5) * kA);
    const double cz = 2 * Uniform(rng) - 1, phi = 2 * M_PI * Uniform(rng);
    const Vector d(std::sqrt(1 - cz * cz) * std::cos(phi), std::sqrt(1 - cz * cz) * std::sin(phi), cz);
    Atom a = Mover(r, d, start);
    int met = 0;
    for (;;) {
      double b2;
      if (c.FindPartners(partners, a, b2, Search(rng, -kFarAway, kFarAway), near) == 0) break;
      const double p = Dot(partners.Begin().Position - r, a.Dir);
      partners.Clear();
      if (p > length) break;
      ++met;
      a.Ghi = p;  // taken: search beyond it
    }
    partners.Clear();
    counts.push_back(met);
  }
  // Atoms expected in a cylinder of radius b over the path searched: n pi b^2 L.
  const double expected = 8.0 / (kA * kA * kA) * M_PI * radius * radius * (length - start);
  const MeanAndError m = Statistics(counts);
  EXPECT_NEAR(m.mean, expected, 4 * m.error);
}

}  // namespace
}  // namespace morvex
