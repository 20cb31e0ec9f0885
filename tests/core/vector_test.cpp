/*
 * Checks how vectors are written and read, that normalising leaves the null vector as it is, and
 * the crystal frame. The frame is built from two lattice vectors with a tilt and a rotation in
 * degrees; the tests check its axes, the depth and lateral projections of a point, and the axes it
 * prints when asked.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/crystal_frame.h"

namespace morvex {
namespace {

TEST(Vector, TextForm) {
  std::ostringstream os;
  os << Vector(1, 0, 0);
  // Each component is right-aligned in a field ten characters wide.
  EXPECT_EQ(os.str(), "(         1,         0,         0 )");
  std::istringstream is("1.5 -2 3e2");
  Vector v;
  is >> v;
  EXPECT_EQ(v, Vector(1.5, -2, 300));
}

TEST(Vector, NormalizeKeepsNullVector) {
  Vector v = NullVector;
  // The null vector has no direction to scale to; it must stay null rather than become
  // non-numbers.
  v.Normalize();
  EXPECT_EQ(v, NullVector);
  EXPECT_EQ(Vector(0, 3, 4).Normalized(), Vector(0, 0.6, 0.8));
}

TEST(CrystalFrame, Examples) {
  struct Case {
    Vector a, b;
    double tilt, rotation;
    Vector x, y, z;
  };
  // With no tilt or rotation X follows A, Y follows B and Z is the negated A x B; the second case
  // shows the lengths of A and B do not matter.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{2, 0, 0}, {0, 5, 0}, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      // A tilt of 90 degrees turns X into A x B and Z into A.
      {{1, 0, 0}, {0, 1, 0}, 90, 0, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
      // A rotation of 90 degrees about the depth axis.
      {{1, 0, 0}, {0, 1, 0}, 0, 90, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    CrystalFrame f;
    BuildCrystalFrame(f, c.a, c.b, c.tilt, c.rotation, 0);
    EXPECT_NEAR((f.X - c.x).Norm(), 0.0, 1e-15);
    EXPECT_NEAR((f.Y - c.y).Norm(), 0.0, 1e-15);
    EXPECT_NEAR((f.Z - c.z).Norm(), 0.0, 1e-15);
  }
  CrystalFrame f;
  BuildCrystalFrame(f, {1, 0, 0}, {0, 1, 0}, 0, 0, 0);
  const Vector p(3, 4, 5);
  // In the untilted frame depth is the x component, and the Z lateral is -z because Z points along
  // -z.
  EXPECT_EQ(DepthOf(f, p), 3);
  EXPECT_EQ(LateralYOf(f, p), 4);
  EXPECT_EQ(LateralZOf(f, p), -5);
  EXPECT_EQ(FrameComponents(f, p), Vector(3, 4, -5));
}

TEST(CrystalFrame, VerboseAxes) {
  CrystalFrame f;
  testing::internal::CaptureStdout();
  // A last argument of 1 asks for the three axes to be printed to stdout.
  BuildCrystalFrame(f, {1, 0, 0}, {0, 1, 0}, 0, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            " Axe X (         1,         0,         0 )\n"
            " Axe Y (         0,         1,         0 )\n"
            " Axe Z (         0,         0,        -1 )\n");
}

}  // namespace
}  // namespace morvex
