/*
 * Checks that BareSurfaceAxis names the low-index axis family a beam runs along, and its angle
 * from it, for a default cubic layer. Beams far from every axis get no value, and so do amorphous,
 * polycrystalline or non-cubic layers.
 */
#include "target/surface_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/crystal_frame.h"

namespace morvex {
namespace {

constexpr double kPi = 3.141592653589793;

// A tilt from [100] towards [001] (twist 0) in a (100) wafer.
Vector Tilted(double degrees) {
  // Rotates [100] towards [001] in the x-z plane: 45 degrees gives (0.707, 0, 0.707), which is
  // [101] and a member of <110>.
  const double t = degrees * kPi / 180.0;
  return {std::cos(t), 0.0, std::sin(t)};
}

TEST(SurfaceAxis, NamesTheAxisABeamRunsAlongInABareCubicCrystal) {
  struct Case {
    const char* what;
    Vector beam;
    const char* axis;  // nullptr: none
    double angle;      // degrees, from the axis
  };
  const Case cases[] = {
      {"normal to (100)", {1, 0, 0}, "<100>", 0.0},
      {"1.5 degrees off", Tilted(1.5), "<100>", 1.5},
      {"the usual 7 degrees", Tilted(7.0), nullptr, 0.0},
      {"45 degrees: [101]", Tilted(45.0), "<110>", 0.0},
      {"a negative member [-1,1,-1]", {-1, 1, -1}, "<111>", 0.0},
      {"an unnormalised [0,0,-3]", {0, 0, -3}, "<100>", 0.0},
      {"0.5 degrees off [110]", {std::cos(0.5 * kPi / 180), std::cos(0.5 * kPi / 180), std::sqrt(2.0) * std::sin(0.5 * kPi / 180)}, "<110>", 0.5},
  };
  const LayerRecord silicon;  // (diamond) cubic crystal by default
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = BareSurfaceAxis(silicon, c.beam);
    // A null axis means no value is expected, so the case's angle is ignored.
    if (c.axis == nullptr) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    // The negative and unnormalised cases show that the family name depends on neither the sign
    // nor the length of the beam.
    EXPECT_EQ(std::string(found->axis), c.axis);
    EXPECT_NEAR(found->angleDegrees, c.angle, 1e-6);
  }
}

TEST(SurfaceAxis, NothingChannelsInAnAmorphousOrNonCubicSurfaceLayer) {
  LayerRecord amorphous;
  amorphous.kind = AMORPHOUS;
  LayerRecord grains;
  grains.kind = POLYCRYSTALLINE;
  LayerRecord tetragonal;
  // Each layer differs from the default in one field only: the third lattice parameter here, or
  // the second angle below.
  tetragonal.latticeParameters = {5.431, 5.431, 6.0};
  LayerRecord monoclinic;
  monoclinic.angles = {90.0, 100.0, 90.0};
  for (const LayerRecord* layer : {&amorphous, &grains, &tetragonal, &monoclinic}) {
    EXPECT_FALSE(BareSurfaceAxis(*layer, {1, 0, 0}).has_value());
  }
}

}  // namespace
}  // namespace morvex
