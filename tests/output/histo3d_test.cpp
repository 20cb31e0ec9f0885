// The 3D map: the binary file read back field by field, the text grid with
// its blank lines, the coordinates, the cells of points at the end of a range
// or on a range of zero width, and the refusal of an empty map.
#include "output/histo3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "output/output_folder.h"
#include "support/test_support.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// Little-endian fields, whatever the host.
std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<std::int32_t>(u);
}

double DoubleAt(const std::string& bytes, std::size_t offset) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[offset + i]);
  double d;
  std::memcpy(&d, &u, sizeof(d));
  return d;
}

constexpr std::size_t kCellsOffset = 60;
double CellAt(const std::string& bytes, int u, int v, int w) {
  return DoubleAt(bytes, kCellsOffset + 8 * static_cast<std::size_t>((u * 50 + v) * 50 + w));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class Map3D : public testing::Test {
 protected:
  TempDir dir_;
  OutputFolder folder_{dir_.Path()};
  Histo3D map_;
};

TEST_F(Map3D, BinaryTextAndCoordinatesOfThreePoints) {
  map_.Add({11.0, -4.0, 2.0}, 1.0, 30.0);
  map_.Add({100.0, 6.0, 8.0}, 3.0, 150.0);  // at the end of every range
  map_.Add({-5.0, 0.0, 0.0}, 2.0, 12.5);    // left through the surface
  const double dose = 1e14, area = 400.0;
  map_.Save(folder_, 2, dose, area, 1);
  map_.SaveCoordinates(folder_, 2, dose);

  const std::string bin = ReadFile(folder_.FilePath("Ion.02.histo3D.bin"));
  ASSERT_EQ(bin.size(), 1000060u);
  for (std::size_t offset : {0, 4, 8}) EXPECT_EQ(Int32At(bin, offset), 50);
  const double ranges[6] = {0.0, 100.0, -4.0, 6.0, 0.0, 8.0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(DoubleAt(bin, 12 + 8 * i), ranges[i]) << "range " << i;

  // 50 cells per range: 2 x 0.2 x 0.16 cubic angstrom. The weight fraction of
  // a cell spread over the window, per cm^3.
  const double cellVolume = 2.0 * 0.2 * 0.16;
  const double perWeight = dose / 6.0 * area / cellVolume * 1e8;
  EXPECT_NEAR(CellAt(bin, 5, 0, 12), 1.0 * perWeight, 1e-9 * perWeight);
  EXPECT_NEAR(CellAt(bin, 49, 49, 49), 3.0 * perWeight, 1e-9 * perWeight);
  double sum = 0.0;
  for (int c = 0; c < 125000; ++c) sum += DoubleAt(bin, kCellsOffset + 8 * c);
  EXPECT_NEAR(sum, 4.0 * perWeight, 1e-9 * perWeight) << "only the two points inside are in cells";

  const std::vector<std::string> text = Lines(ReadFile(folder_.FilePath("Ion.02.histo3D.dat")));
  ASSERT_EQ(text.size(), 6u + 125000u + 2500u + 50u);
  EXPECT_EQ(text[0], "# Real Ions    = 6.0");
  EXPECT_EQ(text[1], "# Virtual Ions = 3");
  EXPECT_EQ(text[2], "# Real Ions outside = 33.33 %");
  EXPECT_EQ(text[3], "# Volume cell  = 6.4e-26 cm^3");
  EXPECT_EQ(text[4], "# Format:");
  EXPECT_EQ(text[5], "#   X (nm)     Y (nm)     Z (nm) Conc(at/cm^3)");
  EXPECT_EQ(text[6], "      0.00      -0.40       0.00             0");
  // A blank line after every run of 50 z values, two after every block of 50 y runs.
  EXPECT_EQ(text[6 + 50], "");
  EXPECT_EQ(text[6 + 50 * 51 - 1], "");
  EXPECT_EQ(text[6 + 50 * 51], "");
  EXPECT_EQ(text[6 + 50 * 51 + 1], "      0.20      -0.40       0.00             0");
  // Cell (5, 0, 12): five blocks of 2551 lines, then 12 lines into the first run.
  char expected[80];
  std::snprintf(expected, sizeof(expected), "%10.2f %10.2f %10.2f %13.4g", 1.0, -0.4, 12 * 0.016, perWeight);
  EXPECT_EQ(text[6 + 5 * 2551 + 12], expected);

  const std::string coordinates = ReadFile(folder_.FilePath("Ion.02.coordinates.dat"));
  EXPECT_EQ(coordinates,
            "# Format\n"
            "#    X (A)      Y (A)      Z (A) Stat. Weigth Dist. travel. (A)\n"
            "     11.00      -4.00       2.00     1.000000      30.00\n"
            "    100.00       6.00       8.00     3.000000     150.00\n"
            "     -5.00       0.00       0.00     2.000000      12.50\n"
            "# Dose (at/cm^2) Real_Ions Virtual_Ions\n"
            "#          1e+14         6            3\n");
}

TEST_F(Map3D, EveryIonOutsideGivesAnEmptyGridAndNoTextWithoutAscii) {
  map_.Add({-3.0, 1.0, 1.0}, 1.0, 8.0);
  map_.Add({-7.0, -2.0, 5.0}, 2.0, 9.0);
  map_.Save(folder_, 1, 1e13, 100.0, 0);
  const std::string bin = ReadFile(folder_.FilePath("Ion.01.histo3D.bin"));
  ASSERT_EQ(bin.size(), 1000060u);
  for (int c = 0; c < 125000; ++c) ASSERT_EQ(DoubleAt(bin, kCellsOffset + 8 * c), 0.0) << "cell " << c;
  EXPECT_FALSE(std::filesystem::exists(folder_.FilePath("Ion.01.histo3D.dat")));

  map_.Save(folder_, 1, 1e13, 100.0, 1);
  EXPECT_EQ(Lines(ReadFile(folder_.FilePath("Ion.01.histo3D.dat")))[2], "# Real Ions outside = 100.00 %");
}

TEST_F(Map3D, RangeOfZeroWidthFillsOneLayerOfCells) {
  // Every point at y = 0: the y range has no width.
  map_.Add({50.0, 0.0, 3.0}, 1.0, 60.0);
  map_.Add({20.0, 0.0, -3.0}, 1.0, 25.0);
  map_.Save(folder_, 1, 1e13, 100.0, 0);
  const std::string bin = ReadFile(folder_.FilePath("Ion.01.histo3D.bin"));
  int occupied = 0;
  for (int u = 0; u < 50; ++u) {
    for (int v = 0; v < 50; ++v) {
      for (int w = 0; w < 50; ++w) {
        const double c = CellAt(bin, u, v, w);
        ASSERT_TRUE(std::isfinite(c)) << u << " " << v << " " << w;
        if (c != 0.0) {
          ++occupied;
          EXPECT_EQ(v, 0);
          EXPECT_GT(c, 0.0);
        }
      }
    }
  }
  EXPECT_EQ(occupied, 2);
}

TEST_F(Map3D, EmptyMapEndsTheRun) {
  EXPECT_EXIT(map_.Save(folder_, 1, 1e13, 100.0, 0), testing::ExitedWithCode(403 & 0xFF), "RealIons <=0");
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

// Lateral moments against the laws the positions are drawn from: a Gaussian
// (kurtosis 3, its sample variance 24 / n) and a uniform one (kurtosis 1.8,
// 1.32 / n), each about a shifted mean,
// with ions outside the target that must not count.
TEST(LateralMoments, MatchTheLawOfTheFinalPositionsInTheTarget) {
  std::mt19937 rng(20261218);
  struct Case {
    bool gaussian;
    double spreadA;  // standard deviation, angstrom
    double kurtosis;
  };
  for (const Case& c : {Case{true, 50.0, 3.0}, Case{false, 80.0, 1.8}}) {
    Histo3D map;
    std::normal_distribution<double> normal(0.0, c.spreadA);
    const double half = c.spreadA * std::sqrt(3.0);
    std::uniform_real_distribution<double> uniform(-half, half);
    auto draw = [&] { return c.gaussian ? normal(rng) : uniform(rng); };
    const int n = 20000;
    for (int i = 0; i < n; ++i) map.Add(Vector(100.0, 30.0 + draw(), -70.0 + draw()), 1.0, 0.0);
    // Back-scattered and transmitted ions, far to the side.
    map.Add(Vector(-5.0, 1e4, 1e4), 1.0, 0.0);
    map.Add(Vector(2e3, -1e4, 1e4), 1.0, 0.0);
    const LateralMoments m = LateralMomentsOf(map, 1e3);
    ASSERT_TRUE(m.known);
    // Two axes: 2n samples; the variance of a sample variance is (mu4 - sigma^4) / samples.
    const double samples = 2.0 * n, s2 = c.spreadA * c.spreadA;
    const double varianceError = s2 * std::sqrt((c.kurtosis - 1.0) / samples);
    EXPECT_NEAR(m.straggleNm * m.straggleNm * 100.0, s2, 4.0 * varianceError) << c.gaussian;
    EXPECT_NEAR(m.kurtosis, c.kurtosis, 4.0 * std::sqrt((c.gaussian ? 24.0 : 1.32) / samples)) << c.gaussian;
  }
  EXPECT_FALSE(LateralMomentsOf(Histo3D{}, 1e3).known);
}

}  // namespace
}  // namespace morvex
