// Physical invariants over many random collision and flight steps in
// silicon on the closed-form physics: energy, unit directions, finite values
// and the state tables.
#include <gtest/gtest.h>

#include "engine/step_invariants.h"

namespace morvex::test {
namespace {

constexpr int kSteps = 100000;

TEST_F(InvariantTest, CollisionStepsConserveEnergyAndKeepTheStates) {
  const CollisionCounts c = RunCollisionSteps(kSteps, 2024, nullptr);
  EXPECT_EQ(c.violations, 0);
  EXPECT_GE(c.collisions, kSteps * 9 / 10);
  EXPECT_GT(c.recoils, 1000);
  EXPECT_GT(c.stopped, 100);
  EXPECT_GT(c.excluded, 100);
}

TEST_F(InvariantTest, FlightStepsLoseWhatFlightLossReturnsAndKeepTheStates) {
  const FlightCounts c = RunFlightSteps(kSteps, 77, nullptr);
  EXPECT_EQ(c.violations, 0);
  for (int s : {BACK_SCATTERED, SPUTTERED, IMPLANTED_ION, INTERSTITIAL, OUTSIDE_ION, OUTSIDE_ATOM}) {
    EXPECT_GT(c.exits[s], 10) << StateName[s];
  }
}

}  // namespace
}  // namespace morvex::test
