// Partner choice, energy sharing, recoils and free-flight edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_fixture.h"

namespace morvex::test {
namespace {

// Unit direction along x, the depth axis of these flights.
const Vector kX(1, 0, 0);

// The two silicon candidates mirror each other about the path at y = 1 and y = -1. Both are struck
// in one collision, their lateral pushes cancel so the ion keeps exactly its direction, and both
// sites are recorded as previous partners.
TEST_F(EngineTest, SymmetricPartnersCancelLaterally) {
  moving.Add(Ion(kBoron, 15000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0)));
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2, 1, 0), Vector(2, 1, 0)));
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2, -1, 0), Vector(2, -1, 0)));
  EXPECT_EQ(engine.Collide(finished, moving, scattering, nullptr, layer), 2);
  EXPECT_EQ(engine.PartnerTotal, 2);
  const Atom& ion = moving.First();
  EXPECT_EQ(ion.Dir, kX);
  EXPECT_EQ(engine.PreviousPartners.NumberOfElements(), 2);
}

TEST_F(EngineTest, HeadOnPartnerRecoilsAlongThePath) {
  const Vector dir = Vector(1, 2, 3).Normalized();
  moving.Add(Ion(kArsenic, 1000.0, dir, Vector(0, 0, 0), Vector(100, 0, 0)));
  // The partner lies on the path 1.5 A ahead, so the impact parameter is zero and the recoil
  // leaves along the ion's direction.
  engine.Candidates.Add(Candidate(kSilicon, 0, 1.5 * dir, 1.5 * dir));
  ASSERT_EQ(engine.Collide(finished, moving, scattering, nullptr, layer), 1);
  ASSERT_EQ(moving.NumberOfElements(), 2);
  const Atom& recoil = moving.Last();
  EXPECT_NEAR((recoil.Dir - dir).Norm(), 0.0, 1e-12);
  EXPECT_NEAR((moving.First().Dir - dir).Norm(), 0.0, 1e-12);  // a heavier ion goes on
  EXPECT_EQ(recoil.ImpactParameter, 0.0);
}

TEST_F(EngineTest, WindowOfSimultaneousCollisions) {
  // SD2 0: only the partner at the smallest collision distance takes part.
  engine.SD2 = 0.0;
  moving.Add(Ion(kSilicon, 5000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0)));
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2.0, 1, 0), Vector(2.0, 1, 0)));
  // The candidate at depth 1.0 lies nearer along the path than the one at 2.0, so only it is
  // struck.
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(1.0, 0, 1), Vector(1.0, 0, 1)));
  EXPECT_EQ(engine.Collide(finished, moving, scattering, nullptr, layer), 1);
  ASSERT_EQ(engine.PreviousPartners.NumberOfElements(), 1);
  // The recorded site is the candidate's lattice position shifted by the ion's absolute-minus-cell
  // offset (100, 0, 0): (1, 0, 1) becomes (101, 0, 1).
  EXPECT_EQ(engine.PreviousPartners.First(), Vector(101.0, 0, 1));
}

// The site is recognised although the cell origin rebuilt from the moving
// atom's absolute and cell positions has drifted by rounding since.
TEST_F(EngineTest, PreviousPartnerIsExcludedAndCountedDespiteTheDriftOfTheFrame) {
  // Drifts from none up to 4e-7 A per component must all still match the stored site.
  for (const Vector drift : {Vector(0, 0, 0), Vector(1.4e-14, 0, -2.8e-14), Vector(3e-9, -2e-10, 0),
                             Vector(0, 4e-7, 4e-7)}) {
    SCOPED_TRACE(testing::Message() << "drift " << drift);
    // The engine is rebuilt for each drift, because Collide empties the candidates and counts
    // repeats.
    engine = Target();
    engine.Init(Vector(5.431, 5.431, 5.431), 2.7155, 0.1 + kLengthTolerance, 5.0, 0.5, 300.0);
    moving.Clear();
    moving.Add(Ion(kBoron, 2000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0)));
    engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2, 0.5, 0), Vector(2, 0.5, 0)));
    engine.PreviousPartners.Add(Vector(102, 0.5, 0) + drift);
    // The only candidate matches a previous partner, so Collide returns -1, counts one repeat,
    // empties the candidates and strikes nothing.
    EXPECT_EQ(engine.Collide(finished, moving, scattering, nullptr, layer), -1);
    EXPECT_EQ(engine.RepeatedPartners, 1);
    EXPECT_TRUE(engine.Candidates.Empty());
    EXPECT_EQ(engine.PartnerTotal, 0);
  }
}

// The nearest neighbour of the struck site (2.35 A away in silicon) is struck.
TEST_F(EngineTest, NeighbourOfAPreviousPartnerIsStruck) {
  moving.Add(Ion(kBoron, 2000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0)));
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2, 0.5, 0), Vector(2, 0.5, 0)));
  // The offset is about a quarter of the cell along each axis, far beyond the drift tolerated
  // above, so the site does not match and the candidate is struck.
  engine.PreviousPartners.Add(Vector(102, 0.5, 0) + Vector(1.3578, 1.3578, 1.3578));
  EXPECT_EQ(engine.Collide(finished, moving, scattering, nullptr, layer), 1);
  EXPECT_EQ(engine.RepeatedPartners, 0);
}

TEST_F(EngineTest, CandidateAbreastIsTakenJustAhead) {
  Atom a = Ion(kBoron, 2000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0));
  Atom p = Candidate(kSilicon, 0, Vector(0, 1, 0), Vector(0, 1, 0));
  // With x1 fixed at 0, a partner level with the ion gives a collision distance of 0. Evaluate
  // moves it 1e-5 ahead, sets both Ghi and minDist to that, and advances the ion to x = 1e-5,
  // while the impact parameter stays the lateral distance of 1.
  physics.fixedX1 = 0.0;
  double minDist = 1e10;
  scattering.Evaluate(physics, species, a, p, minDist);
  EXPECT_DOUBLE_EQ(p.Ghi, 1e-05);
  EXPECT_DOUBLE_EQ(minDist, 1e-05);
  EXPECT_DOUBLE_EQ(p.ImpactParameter, 1.0);
  EXPECT_DOUBLE_EQ(a.Position.x, 1e-05);
}

TEST_F(EngineTest, NoPartnerInsideTheWindowEndsTheRun) {
  engine.SD2 = 0.0;
  physics.fixedX1 = -2.0;  // collision distance exactly 0
  moving.Add(Ion(kBoron, 2000.0, kX, Vector(0, 0, 0), Vector(100, 0, 0)));
  engine.Candidates.Add(Candidate(kSilicon, 0, Vector(2, 0.5, 0), Vector(2, 0.5, 0)));
  // The run ends the process, so this is a death test run in a child; only the low eight bits of
  // the exit status reach the parent, hence 400 & 0xFF.
  EXPECT_EXIT(engine.Collide(finished, moving, scattering, nullptr, layer),
              testing::ExitedWithCode(400 & 0xFF), "# Error: Target::Phase1, No targets atoms\n");
}

TEST_F(EngineTest, ShareEnergyRenormalises) {
  engine.Projectile.Energy = 100.0;
  // The fractions 0.7 and 0.3 with no electronic loss sum to 1, so the factor is 1 and the working
  // energy is 0.7 x 100.
  EXPECT_DOUBLE_EQ(engine.ShareEnergy(0.7, 0.3, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(engine.Working.Energy, 70.0);
  // Tables short by 10 %, 10 eV to the electrons: r = 1 / (0.9 + 0.1).
  EXPECT_DOUBLE_EQ(engine.ShareEnergy(0.6, 0.3, 10.0), 1.0);
  EXPECT_DOUBLE_EQ(engine.Working.Energy, 60.0);
  EXPECT_DOUBLE_EQ(engine.ChargedLoss, 10.0);
  // Here 0.5 + 0.3 + 30 / 100 = 1.1.
  const double r = engine.ShareEnergy(0.5, 0.3, 30.0);  // r = 1 / 1.1
  EXPECT_DOUBLE_EQ(r, 1.0 / 1.1);
  EXPECT_NEAR(engine.Working.Energy, 50.0 / 1.1, 1e-12);
}

// A partner prepared as Phase1 leaves it, with energy fraction T / E.
Atom Partner(double fraction, int site, int element, int element1) {
  // Energy holds the fraction T / E, not an energy; the unnormalised direction (0, 3, 4) must come
  // out as (0, 0.6, 0.8) on the recoil.
  Atom p;
  p.Element = static_cast<uint8_t>(element);
  p.Element1 = static_cast<uint8_t>(element1);
  p.Site = static_cast<uint8_t>(site);
  p.Energy = fraction;
  p.Dir = Vector(0, 3, 4);
  p.Position = Vector(4.0, 0, 0);
  return p;
}

TEST_F(EngineTest, RecoilsAndDepositsAtTheThreshold) {
  // At 100 eV the fractions below give transfers T of 20, 30 and 30 eV.
  engine.Projectile = Ion(kBoron, 100.0, kX, Vector(0, 0, 0), Vector(50, 0, 0));
  engine.Projectile.Weight = 0.5;
  engine.Projectile.Time = 2e-14;
  engine.Working = engine.Projectile;
  engine.Partners.Add(Partner(0.20, 0, kSilicon, kSilicon));  // T 20 = 5 + 15: no recoil
  engine.Partners.Add(Partner(0.30, 0, kSilicon, kSilicon));  // T 30, Ed 15: recoil of 15 eV
  engine.Partners.Add(Partner(0.30, 1, kArsenic, kSilicon));  // second species: Ed 20, 10 eV
  Atom skipped = Partner(0.5, 0, 0, kSilicon);                // not a partner
  engine.Partners.Add(skipped);
  moving.Add(engine.Projectile);
  // Only the second and third partners recoil: 15 eV from silicon on site 0 and 10 eV from arsenic
  // on site 1. Each recoil takes the projectile's weight and time, starts with Ghi at GhiLimit and
  // carries the normalised partner direction.
  engine.CreateRecoils(finished, moving, 1.0, layer);
  ASSERT_EQ(moving.NumberOfElements(), 3);
  const Atom& first = moving.Goto(2);
  EXPECT_DOUBLE_EQ(first.Energy, 15.0);
  EXPECT_EQ(first.State, SECONDARY_PROJ);
  EXPECT_EQ(first.Weight, 0.5);
  EXPECT_EQ(first.Time, 2e-14);
  EXPECT_EQ(first.StartTime, 2e-14);
  EXPECT_EQ(first.Ghi, engine.GhiLimit);
  EXPECT_EQ(first.Dir, Vector(0, 0.6, 0.8));
  // A depth of 4.0 lies beyond half the cell (2.7155), so it is folded back by one cell length.
  EXPECT_NEAR(first.Position.x, 4.0 - 5.431, 1e-12);  // folded into the cell
  EXPECT_DOUBLE_EQ(moving.Goto(3).Energy, 10.0);
  // Events: 'I' with w T = 10, then 'B' twice (each counts w with this profile).
  EXPECT_DOUBLE_EQ(damage.displacedTotal, 10.0 + 0.5 + 0.5);
  EXPECT_EQ(damage.events, 3u);
}

TEST_F(EngineTest, ProjectileStopsAtTheThreshold) {
  struct Case {
    int from, to;
  } cases[] = {{PROJECTILE, IMPLANTED_ION}, {SECONDARY_PROJ, INTERSTITIAL}};
  for (const Case& c : cases) {
    moving.Clear();
    finished.Clear();
    engine.Projectile = Ion(kBoron, 50.0, kX, Vector(0, 0, 0), Vector(50, 0, 0));
    // With the working energy exactly at the threshold, a projectile ends as an implanted ion and
    // a secondary as an interstitial. The collision is counted and the path grows by the length of
    // the step vector, 1.
    engine.Projectile.State = c.from;
    engine.Working = engine.Projectile;
    engine.Working.Energy = engine.ThresholdEnergy;
    moving.Add(engine.Projectile);
    engine.Makecollision(finished, moving, Vector(1, 0, 0), kX);
    ASSERT_EQ(finished.NumberOfElements(), 1);
    EXPECT_TRUE(moving.Empty());
    EXPECT_EQ(finished.First().State, c.to);
    EXPECT_EQ(finished.First().Collisions, 1);
    EXPECT_DOUBLE_EQ(finished.First().Path, 1.0);
  }
  // A state that cannot come to rest is reported and kept.
  moving.Clear();
  finished.Clear();
  engine.Projectile.State = ION_NOT_FOLLOWED;
  engine.Projectile.Energy = 0.0;  // no flight time
  engine.Working = engine.Projectile;
  engine.Working.Energy = 0.0;
  moving.Add(engine.Projectile);
  testing::internal::CaptureStderr();
  // ION_NOT_FOLLOWED has no resting state, so the error is printed and the atom is moved to the
  // finished list unchanged; with zero energy its time stays 0.
  engine.Makecollision(finished, moving, Vector(1, 0, 0), kX);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "# Error: Target::Makecollision, Wrong status ION NOT FOLLOWED 9\n");
  EXPECT_EQ(finished.First().State, ION_NOT_FOLLOWED);
  EXPECT_EQ(finished.First().Time, 0.0);
}

TEST_F(EngineTest, SearchedPathAheadIsKept) {
  engine.Projectile = Ion(kArsenic, 5000.0, kX, Vector(0, 0, 0), Vector(50, 0, 0));
  engine.Projectile.Ghi = 3.0;
  engine.Working = engine.Projectile;
  Atom partner = Partner(0.1, 0, kSilicon, kSilicon);
  partner.Org = Vector(51.5, 0.3, 0);
  engine.Partners.Add(partner);
  moving.Add(engine.Projectile);
  const Vector newDir = Vector(0.8, 0.6, 0);
  engine.Makecollision(finished, moving, Vector(1, 0, 0), newDir);
  // A = (3 - 1) x 0.8; the partner lies 0.5 x 0.8 + 0.3 x 0.6 ahead.
  EXPECT_NEAR(moving.First().Ghi, 1.6 + 0.58, 1e-12);
}

TEST_F(EngineTest, FlightExits) {
  struct Case {
    double depth, impact, ghi;
    int state, expected;
    bool loses;
  } cases[] = {
      {-2.7 - 0.1, 1.0, 0.1, PROJECTILE, PROJECTILE, true},           // -2.7: inside the margin
      {-2.8 - 0.1, 1.0, 0.1, PROJECTILE, BACK_SCATTERED, false},
      {-2.8 - 0.1, 1.0, 0.1, SECONDARY_PROJ, SPUTTERED, false},
      {-50.0, 0.0, 0.1, PROJECTILE, PROJECTILE, true},                // never collided
      {1002.7155 - 0.5, 1.0, 0.5, PROJECTILE, PROJECTILE, true},      // exactly at the back margin
      {1002.72 - 0.5, 1.0, 0.5, PROJECTILE, OUTSIDE_ION, false},
      {1002.72 - 0.5, 1.0, 0.5, SECONDARY_PROJ, OUTSIDE_ATOM, false},
      {500.0, 1.0, 0.01, PROJECTILE, PROJECTILE, true},               // lengthened to GhiLimit
  };
  // Each flight ends at the cell's current depth plus its step. The cases probe the front margin
  // (-2.7 stays, -2.8 leaves as back-scattered or sputtered) and the back margin at 1000 + 2.7155.
  // A zero impact parameter marks an atom that never collided, which is kept even at -50. A Ghi
  // below GhiLimit is lengthened to it.
  for (const Case& c : cases) {
    moving.Clear();
    finished.Clear();
    Atom m = Ion(kBoron, 1000.0, kX, Vector(0, 0, 0), Vector(c.depth, 0, 0));
    m.State = c.state;
    m.ImpactParameter = c.impact;
    m.Ghi = c.ghi;
    moving.Add(m);
    engine.IncrementPosition(finished, moving, 0.0, 1000.0, nullptr);
    const Atom& after = moving.Empty() ? finished.First() : moving.First();
    EXPECT_EQ(after.State, c.expected) << c.depth;
    EXPECT_EQ(after.Energy < 1000.0, c.loses) << c.depth;
    // Each flight advances by its own Ghi or by GhiLimit, whichever is larger.
    EXPECT_NEAR(after.Abs.x - c.depth, std::max(c.ghi, engine.GhiLimit), 1e-12) << c.depth;
  }
}

TEST_F(EngineTest, FlightComesToRestAtTheThresholdAndReportsWrongStates) {
  // With no path loss the energy stays exactly at the threshold, which alone must bring the atom
  // to rest.
  physics.pathScale = 0.0;
  for (int state : {PROJECTILE, SECONDARY_PROJ}) {
    moving.Clear();
    finished.Clear();
    Atom m = Ion(kBoron, engine.ThresholdEnergy, kX, Vector(0, 0, 0), Vector(10, 0, 0));
    m.State = state;
    moving.Add(m);
    engine.IncrementPosition(finished, moving, 0.0, 1000.0, nullptr);
    ASSERT_EQ(finished.NumberOfElements(), 1);
    EXPECT_EQ(finished.First().State, state == PROJECTILE ? IMPLANTED_ION : INTERSTITIAL);
  }
  struct Case {
    double depth;
    const char* message;
  } cases[] = {
      {-10.0, "# Error: Target::IncrementPosition1, Wrong status NOT FOLLOWED 10\n"},
      {10.0, "# Error: Target::IncrementPosition, Wrong status NOT FOLLOWED 10\n"},
      {2000.0, "Error: Target::IncrementPosition2, Wrong status NOT FOLLOWED 10\n"},
  };
  // NOT_FOLLOWED can neither stop nor leave. Before the front, inside the layer and beyond the
  // back, each case prints its own message and keeps the state.
  for (const Case& c : cases) {
    moving.Clear();
    finished.Clear();
    Atom m = Ion(kBoron, 1.0, kX, Vector(0, 0, 0), Vector(c.depth, 0, 0));
    m.State = NOT_FOLLOWED;
    m.ImpactParameter = 1.0;
    moving.Add(m);
    testing::internal::CaptureStderr();
    engine.IncrementPosition(finished, moving, 0.0, 1000.0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(finished.First().State, NOT_FOLLOWED);
  }
}

TEST_F(EngineTest, InitAndFolding) {
  // A null cell vector gives the 5.431 A cubic cell, and GhiLimit is the third argument as given.
  engine.Init(NullVector, 2.7155, 0.1, 5.0, 0.5, 300.0);
  EXPECT_EQ(engine.Cell, Vector(5.431, 5.431, 5.431));
  EXPECT_DOUBLE_EQ(engine.GhiLimit, 0.1 + kLengthTolerance);
  // Components beyond half a cell are shifted by one cell length toward zero (2.8 and 5.0 down,
  // -2.8 up); those within half a cell are left exactly as they are.
  const Vector f = engine.Fold(Vector(2.8, -2.8, 5.0));
  EXPECT_NEAR(f.x, 2.8 - 5.431, 1e-12);
  EXPECT_NEAR(f.y, -2.8 + 5.431, 1e-12);
  EXPECT_NEAR(f.z, 5.0 - 5.431, 1e-12);
  EXPECT_EQ(engine.Fold(Vector(1.0, -2.0, 0.0)), Vector(1.0, -2.0, 0.0));
}

}  // namespace
}  // namespace morvex::test
