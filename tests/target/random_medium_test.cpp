// The random medium of amorphous matter: its partner search against the
// closed forms of a Poisson medium (free path, impact parameters, composition,
// simultaneous partners), its surfaces, and the stratified densities of a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/ranmar.h"
#include "target/crystal.h"
#include "target/random_medium.h"
#include "target/thermal.h"

namespace morvex {
namespace {

constexpr double kGhiLimit = 0.1 + kLengthTolerance;

// Mean, spread and extremes of a sample.
struct Moments {
  double n = 0, sum = 0, sum2 = 0, low = 1e300, high = -1e300;
  void Add(double x) {
    n += 1;
    sum += x;
    sum2 += x * x;
    low = std::min(low, x);
    high = std::max(high, x);
  }
  double Mean() const { return sum / n; }
  double Sd() const { return std::sqrt(std::max(0.0, sum2 / n - Mean() * Mean())); }
  double StandardError() const { return Sd() / std::sqrt(n); }
  double Min() const { return low; }
  double Max() const { return high; }
};
const CrystalFrame kFrame;

// A cubic crystal of edge a whose sites (fractional, FACE_CENTERED) hold the
// given species; interaction radius R and simultaneous distance sd.
Crystal Cubic(double a, const std::vector<std::pair<Vector, int>>& sites, double R, double sd) {
  Crystal c(1.5, R, Vector(a, a, a), kGhiLimit, sd);
  for (const auto& [p, species] : sites) c.MakeIt1(p.x, p.y, p.z, FACE_CENTERED, species, species, 1.0);
  c.MakeCell(a, a, a, 90, 90, 90);
  for (const auto& [p, species] : sites) c.MakeNeighbors(p.x, p.y, p.z);
  c.SetParameters(1.5, R, a, a, a, kGhiLimit, sd);
  return c;
}

Crystal DiamondSilicon(double R = 2.7155, double sd = 0.0) {
  return Cubic(5.431, {{Vector(0, 0, 0), 1}, {Vector(0.25, 0.25, 0.25), 1}}, R, sd);
}

Atom Mover(const Vector& at, const Vector& direction, double ghi) {
  Atom a;
  a.Position = at;
  a.Abs = at;
  a.Dir = direction.Normalized();
  a.Ghi = ghi;
  a.State = PROJECTILE;
  return a;
}

struct Found {
  int count = 0;
  double firstPath = 0.0;  // angstrom, along the direction from the atom
  double firstB2 = 0.0;    // angstrom^2
  std::vector<Atom> partners;
};

Found Search(const RandomMedium& medium, RanmarState& rng, Atom& atom, double zFront = -1e9, double zBack = 1e9,
             MediumMemory* memory = nullptr, const List<Vector>& struck = List<Vector>()) {
  ThermalTable thermal;
  const PartnerSearch search{rng, thermal, kFrame, zFront, zBack};
  List<Atom> partners;
  List<Vector> near;
  double b2 = 0.0;
  Found f;
  MediumMemory none;
  f.count = medium.FindPartners(partners, atom, b2, search, near, memory != nullptr ? *memory : none, struck);
  for (const Atom& p : partners) f.partners.push_back(p);
  if (f.count > 0) {
    const Vector v = f.partners.front().Position - atom.Position;
    f.firstPath = Dot(v, atom.Dir);
    f.firstB2 = v.Norm2() - f.firstPath * f.firstPath;
  }
  return f;
}

TEST(RandomMedium, FreePathAndImpactParametersFollowThePoissonMedium) {
  const double R = 2.7155, ghi = 0.4;
  const RandomMedium medium(DiamondSilicon(R));
  const double n = 8.0 / std::pow(5.431, 3);  // atoms per A^3
  const double lambda = 1.0 / (n * M_PI * R * R);
  EXPECT_NEAR(medium.MeanFreePath(), lambda, 1e-12 * lambda);

  RanmarState rng;
  Seed(rng, 11, 22);
  constexpr int kSearches = 40000;
  Moments gap, b2, inner;
  for (int i = 0; i < kSearches; ++i) {
    Atom atom = Mover(Vector(0.3, -1.2, 2.0), Vector(1, 0.4, -0.2), ghi);
    const Found f = Search(medium, rng, atom);
    ASSERT_GE(f.count, 1);
    gap.Add(f.firstPath - (ghi + kLengthTolerance));
    b2.Add(f.firstB2);
    inner.Add(f.firstB2 < 0.25 * R * R ? 1.0 : 0.0);
  }
  // Exponential gaps of mean lambda beyond the searched length, b^2 uniform on [0, R^2).
  EXPECT_NEAR(gap.Mean(), lambda, 4.0 * lambda / std::sqrt(kSearches));
  EXPECT_NEAR(gap.Sd(), lambda, 0.03 * lambda);
  EXPECT_GE(gap.Min(), 0.0);
  EXPECT_NEAR(b2.Mean(), R * R / 2, 4.0 * R * R / std::sqrt(12.0 * kSearches));
  EXPECT_LE(b2.Max(), R * R);
  EXPECT_NEAR(inner.Mean(), 0.25, 4.0 * std::sqrt(0.25 * 0.75 / kSearches));
}

TEST(RandomMedium, SimultaneousPartnersMatchTheirExpectedNumber) {
  // Behind the nearest atom, at s < sd, an atom acts with it when both lie
  // inside the reduced radius R^2 - s^2: expected extras
  // integral over s of n pi (R^2 - s^2) (R^2 - s^2) / R^2.
  const double R = 2.7155, sd = 0.5;
  const RandomMedium medium(DiamondSilicon(R, sd));
  const double n = medium.NumberDensity();
  double expected = 0.0;
  constexpr int kSteps = 2000;
  for (int i = 0; i < kSteps; ++i) {
    const double s = (i + 0.5) * sd / kSteps;
    const double r2 = R * R - s * s;
    expected += n * M_PI * r2 * r2 / (R * R) * sd / kSteps;
  }
  RanmarState rng;
  Seed(rng, 5, 6);
  constexpr int kSearches = 40000;
  Moments extra;
  for (int i = 0; i < kSearches; ++i) {
    Atom atom = Mover(NullVector, Vector(0.2, 1, 0.1), kGhiLimit);
    const Found f = Search(medium, rng, atom);
    extra.Add(f.count - 1);
    for (const Atom& p : f.partners) {
      const double along = Dot(p.Position, atom.Dir) - f.firstPath;
      EXPECT_LE(along, sd + 1e-12);
    }
  }
  EXPECT_NEAR(extra.Mean(), expected, 4.0 * extra.StandardError());
}

// An atom of the medium is drawn once. An atom that strikes all its partners
// but moves on only to the nearest, along a straight line, strikes every atom
// within the interaction radius of the line once: n pi R^2 of them per
// angstrom. The stretch beyond the nearest that a search draws for its
// simultaneous partners holds no other atom once they are struck; drawn anew
// at the next search, it made the medium about a third denser.
TEST(RandomMedium, EveryAtomIsStruckOnceAlongAStraightWalk) {
  const double R = 2.7155, sd = 0.5;
  const RandomMedium medium(DiamondSilicon(R, sd));
  RanmarState rng;
  Seed(rng, 9, 10);
  Atom atom = Mover(NullVector, Vector(1, 0.3, 0.2), 0.0);
  MediumMemory memory;
  List<Vector> struck;
  double walked = 0.0, hits = 0.0;
  for (int i = 0; i < 40000; ++i) {
    atom.Ghi = -kLengthTolerance;  // the search starts where the atom stands
    const Found f = Search(medium, rng, atom, -1e9, 1e9, &memory, struck);
    ASSERT_GE(f.count, 1);
    struck.Clear();
    for (const Atom& p : f.partners) struck.Add(p.Position + (atom.Abs - atom.Position));
    hits += f.count;
    const Vector step = f.firstPath * atom.Dir;
    atom.Abs += step;
    atom.Position += step;
    atom.Collisions += 1;
    walked += f.firstPath;
  }
  // The struck atoms are a Poisson count over the length walked.
  const double expected = walked / medium.MeanFreePath();
  EXPECT_NEAR(hits, expected, 4.0 * std::sqrt(expected));
}

TEST(RandomMedium, PartnersComeInTheProportionsOfTheSolid) {
  // A silica-like cell: Si on two fcc sites, O on four, so two O for each Si.
  const Crystal silica = Cubic(7.03,
                               {{Vector(0, 0, 0), 1},
                                {Vector(0.25, 0.25, 0.25), 1},
                                {Vector(0.125, 0.125, 0.125), 2},
                                {Vector(0.125, -0.125, -0.125), 2},
                                {Vector(-0.125, 0.125, -0.125), 2},
                                {Vector(-0.125, -0.125, 0.125), 2}},
                               2.7155, 0.0);
  const RandomMedium medium(silica);
  EXPECT_NEAR(medium.NumberDensity(), 24.0 / std::pow(7.03, 3), 1e-12);
  RanmarState rng;
  Seed(rng, 7, 8);
  constexpr int kSearches = 30000;
  Moments oxygen;
  for (int i = 0; i < kSearches; ++i) {
    Atom atom = Mover(NullVector, UnitX, kGhiLimit);
    const Found f = Search(medium, rng, atom);
    const Atom& p = f.partners.front();
    oxygen.Add(p.Element == 2 ? 1.0 : 0.0);
    // The displacement energy of a recoil comes from its basis site.
    EXPECT_EQ(p.Element == 2, p.Site >= 2);
  }
  EXPECT_NEAR(oxygen.Mean(), 2.0 / 3.0, 4.0 * std::sqrt(2.0 / 9.0 / kSearches));
}

TEST(RandomMedium, AtomsLieOnlyInsideTheTarget) {
  const RandomMedium medium(DiamondSilicon());
  RanmarState rng;
  Seed(rng, 1, 2);
  // Coming in from 5 A before the front: the first partner lies inside, an
  // exponential path beyond the surface.
  Moments beyondSurface;
  for (int i = 0; i < 20000; ++i) {
    Atom atom = Mover(Vector(-5, 0, 0), UnitX, kGhiLimit);
    const Found f = Search(medium, rng, atom, 0.0, 1e9);
    ASSERT_GE(f.count, 1);
    for (const Atom& p : f.partners) EXPECT_GE(p.Position.x, 0.0);
    beyondSurface.Add(f.firstPath - 5.0);
  }
  EXPECT_NEAR(beyondSurface.Mean(), medium.MeanFreePath(), 4.0 * beyondSurface.StandardError());

  // Leaving through the front with no atom ahead: one flight takes it out of reach.
  Atom leaving = Mover(Vector(-0.5, 0, 0), Vector(-1, 0.3, 0), kGhiLimit);
  EXPECT_EQ(Search(medium, rng, leaving, 0.0, 1e9).count, 0);
  const double flight = leaving.Ghi;
  EXPECT_LT(-0.5 - flight * leaving.Dir.x * -1.0, -2.7155);
  // Beyond the back surface moving on: no partner either.
  Atom through = Mover(Vector(1001, 0, 0), UnitX, kGhiLimit);
  EXPECT_EQ(Search(medium, rng, through, 0.0, 1000.0).count, 0);
}

TEST(RandomMedium, PathDensitiesAreTheStrataOfTheSolid) {
  // Values uniform over [0, 1): the stratum midpoints (k + 1/2) / 30, each once.
  std::vector<double> values;
  for (int i = 0; i < 30000; ++i) values.push_back((i + 0.5) / 30000);
  std::reverse(values.begin(), values.end());
  const auto strata = RandomMedium::Stratified(values);
  std::vector<double> sorted(strata.begin(), strata.end());
  std::sort(sorted.begin(), sorted.end());
  for (int k = 0; k < kMediumDensityPoints; ++k) EXPECT_NEAR(sorted[k], (k + 0.5) / 30, 1e-4) << k;
  // No trend along a path: the first and second halves hold as much density.
  double first = 0.0, second = 0.0;
  for (int k = 0; k < 15; ++k) {
    first += strata[k];
    second += strata[k + 15];
  }
  EXPECT_NEAR(first, second, 0.1 * (first + second) / 2);

  // A crystal without a density table gives none.
  EXPECT_EQ(RandomMedium(DiamondSilicon()).PathDensities(), nullptr);
}

}  // namespace
}  // namespace morvex
