#include "physics/screening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "simulation/simulation.h"
#include "support/test_support.h"

namespace morvex {
namespace {

// The screening choices of the tests.
SpecificPotentials potentials;

// Points TABLES3DDIR at a folder for the lifetime of the object.
class TablesDir {
 public:
  explicit TablesDir(const std::string& dir) { setenv("TABLES3DDIR", (dir + "/").c_str(), 1); }
  ~TablesDir() { unsetenv("TABLES3DDIR"); }
};

TEST(Screening, SiliconPairUsesTheUniversalFunction) {
  SSF s;
  s.Init(14, 14, PotentialType(potentials, 14, 14));
  EXPECT_NEAR(s.a, 0.4683766 / (2.0 * std::pow(14.0, 0.23)), 1e-15);
  EXPECT_NEAR(s.a, 0.1276, 5e-5);
  EXPECT_DOUBLE_EQ(s.phi[0], 1.0);
  EXPECT_EQ(PotentialLetter(potentials, 14, 14), 'Z');
}

// Every analytic type is normalised to 1 at r = 0, decreases, and its tabulated
// slope (1/angstrom) matches a central difference of the function itself.
TEST(Screening, AnalyticSlopesMatchDifferencesOfTheFunction) {
  for (int type : {0, 2, 3, 4, 5, 7, -1}) {
    SCOPED_TRACE(type);
    SSF s;
    s.Init(5, 14, type);
    EXPECT_NEAR(s.phi[0], 1.0, 1e-4);  // Lenz-Jensen sums to 1.00008
    for (int i : {1, 2, 10, 57, 200, 600, 998}) {
      const double r = i * kScreeningStep, h = 1e-6;
      const double numeric = (ScreeningFunction(type, (r + h) / s.a) - ScreeningFunction(type, (r - h) / s.a)) / (2 * h);
      EXPECT_NEAR(s.dphi[i], numeric, 1e-6 * std::abs(numeric) + 1e-12) << "r=" << r;
      EXPECT_LT(s.phi[i], s.phi[i - 1]);
      EXPECT_LT(s.dphi[i], 0.0);
    }
    EXPECT_TRUE(std::isfinite(s.dphi[0]));
  }
}

TEST(Screening, LettersFollowThePerPairTableWhichIsNotSymmetric) {
  const struct { int type; char letter; } cases[] = {
      {0, 'Z'}, {1, 'S'}, {2, 'T'}, {3, 'M'}, {4, 'L'}, {5, 'B'}, {6, 'S'}, {7, 'Z'}, {-2, 'Z'}};
  for (const auto& c : cases) {
    potentials.type[14][5] = static_cast<short>(c.type);
    EXPECT_EQ(PotentialLetter(potentials, 14, 5), c.letter) << c.type;
    EXPECT_EQ(PotentialLetter(potentials, 5, 14), 'Z');
  }
  potentials.type[14][5] = 0;
}

TEST(Screening, FileWithSlopesIsInterpolatedFromTheSecondRowOn) {
  test::TempDir dir;
  const TablesDir env(dir.Path());
  // The first row is never the lower end of an interval: below 0.1 angstrom
  // the values are extrapolated from the rows at 0.1 and 0.2.
  dir.Write("ssf0514.dat", "0.0 9.0 9.0\n0.1 0.8 -2.0\n0.2 0.6 -1.0\n6.0 0.0 0.0\n");
  SSF s;
  s.Init(5, 14, FROM_FILE);
  EXPECT_NEAR(s.phi[0], 1.0, 1e-12);
  EXPECT_NEAR(s.dphi[0], -3.0, 1e-12);
  EXPECT_NEAR(s.phi[30], 0.7, 1e-12);   // r = 0.15
  EXPECT_NEAR(s.dphi[30], -1.5, 1e-12);
  EXPECT_NEAR(s.phi[40], 0.6, 1e-12);  // r = 0.2, a row
  EXPECT_NEAR(s.phi[999], 0.6 * (6.0 - 4.995) / 5.8, 1e-12);
  EXPECT_DOUBLE_EQ(s.a, ScreeningLength(5, 14));
}

TEST(Screening, FileOfValuesGetsBackwardDifferencesWrittenBeside) {
  test::TempDir dir;
  const TablesDir env(dir.Path());
  dir.Write("ssf1405.wopd", "-0.1 1.0\n0.0 1.0\n1.0 0.5\n10.0 0.0\n");
  SSF s;
  s.dphi[999] = 42.0;
  s.Init(14, 5, FROM_FILE_PHI);
  EXPECT_DOUBLE_EQ(s.phi[0], 1.0);
  EXPECT_DOUBLE_EQ(s.dphi[0], 0.0);
  EXPECT_NEAR(s.dphi[100], (s.phi[100] - s.phi[99]) * 200.0, 1e-12);
  EXPECT_NEAR(s.dphi[100], -0.5, 1e-9);
  EXPECT_EQ(s.dphi[999], 42.0);  // the last point gets no difference

  std::istringstream w(test::ReadFile(dir.File("ssf1405.w")));
  int lines = 0;
  double r, p, d;
  while (w >> r >> p >> d) {
    EXPECT_NEAR(r, lines * 0.005, 1e-9);
    EXPECT_NEAR(p, s.phi[lines], 1e-5);
    ++lines;
  }
  EXPECT_EQ(lines, 999);
}

TEST(ScreeningDeathTest, MissingFilesEndTheRunWithTheirMessages) {
  test::TempDir dir;
  const TablesDir env(dir.Path());
  SSF s;
  EXPECT_EXIT(s.Init(5, 14, FROM_FILE), testing::ExitedWithCode(300 & 0xFF),
              "# Error: SSF::Init, I can't read the specific screening function .*/ssf0514\\.dat");
  EXPECT_EXIT(s.Init(5, 14, FROM_FILE_PHI), testing::ExitedWithCode(300 & 0xFF),
              "# Error, SSF::Init, I can't read the specific screening function .*/ssf0514\\.wopd");
}

// A user screening file must hold a screening function: a value of 1e300
// would make the trajectories of the table generator infinite.
TEST(ScreeningDeathTest, FilesWithValuesNoScreeningFunctionHasAreRefused) {
  test::TempDir dir;
  const TablesDir env(dir.Path());
  struct Case { const char* file; const char* text; int type; const char* message; } cases[] = {
      {"ssf0514.dat", "0.0 1.0 -3\n0.1 0.8 -2.0\n0.2 1e300 -1.0\n6.0 0.0 0.0\n", FROM_FILE,
       "ssf0514\\.dat has a screening value outside -0.01 to 1.01 in row 3"},
      {"ssf0514.dat", "0.0 1.0 -3\n0.1 0.8 -2.0\n0.2 0.6 -1e300\n6.0 0.0 0.0\n", FROM_FILE,
       "has a slope outside -1000 to 1000 per angstrom in row 3"},
      {"ssf0514.dat", "0.0 1.0 -3\n0.1 0.8 -2.0\n0.1 0.6 -1.0\n6.0 0.0 0.0\n", FROM_FILE,
       "has a radius that does not increase in row 3"},
      {"ssf0514.wopd", "0.0 1.0\n1.0 0.5\n2.0 -7\n", FROM_FILE_PHI, "ssf0514\\.wopd has a screening value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dir.Write(c.file, c.text);
    SSF s;
    EXPECT_EXIT(s.Init(5, 14, c.type), testing::ExitedWithCode(300 & 0xFF),
                std::string("# Error: SSF::Init, the specific screening function .*") + c.message);
  }
}

TEST(Screening, FilesDefaultToTheCurrentFolder) {
  unsetenv("TABLES3DDIR");
  EXPECT_STREQ(ScreeningDirectory(), "./");
}

}  // namespace
}  // namespace morvex
