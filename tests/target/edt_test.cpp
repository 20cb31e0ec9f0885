// Radial and three-dimensional electron density tables: reading, refusing
// unusable files, interpolation, periodic folding, and the shipped atomic densities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "target/edt1d.h"
#include "target/edt3d.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

constexpr double kBohr = 0.529177210903;  // angstrom

// Points EDTDIR at a folder (with its trailing slash) for the life of the object.
class DensityDir {
 public:
  explicit DensityDir(const std::string& dir) { setenv("EDTDIR", (dir + "/").c_str(), 1); }
  ~DensityDir() { unsetenv("EDTDIR"); }
};

TEST(EDT1DTest, StopsAtTheFirstUnusablePair) {
  struct Case {
    const char* what;
    const char* fifth;
  } cases[] = {{"negative radius", "-1.0 0.5"}, {"zero density", "0.5 0.0"}, {"negative density", "0.5 -2"}};
  for (const Case& c : cases) {
    TempDir dir;
    DensityDir env(dir.Path());
    dir.Write("t.den", std::string("0.1 1\n0.2 0.9\n0.3 0.8\n0.4 0.7\n") + c.fifth + "\n0.6 0.5\n");
    EDT1D table;
    table.ReadTable("t.den", 0);
    EXPECT_EQ(table.ND, 3) << c.what;
  }
}

TEST(EDT1DTest, InterpolatesLinearlyInLogRhoAndExtrapolates) {
  TempDir dir;
  DensityDir env(dir.Path());
  // rho = 3 exp(-2 r) is linear in ln(rho): exact everywhere, also outside the table.
  std::ostringstream text;
  text.precision(17);
  for (double r = 0.05; r < 2.0; r *= 1.3) text << r << " " << 3.0 * std::exp(-2.0 * r) << "\n";
  dir.Write("exp.den", text.str());
  EDT1D table;
  table.ReadTable("exp.den", 0);
  for (double r : {0.01, 0.0651, 0.2, 0.77, 1.5, 4.0}) {
    EXPECT_NEAR(table.Density(r), 3.0 * std::exp(-2.0 * r), 1e-9 * std::exp(-2.0 * r) + 1e-12) << r;
  }
  EXPECT_EQ(table.Density(0.0), 0.0);
  EXPECT_EQ(table.Density(-1.0), 0.0);
}

TEST(EDT1DDeathTest, MissingOrTooShortFilesEndTheRun) {
  TempDir dir;
  DensityDir env(dir.Path());
  EDT1D table;
  EXPECT_EXIT(table.ReadTable("absent.den", 0), testing::ExitedWithCode(300 & 0xFF),
              "# Error: EDT1D::ReadTable, File \\(1D\\) not found: .*absent.den");
  dir.Write("short.den", "0.1 1\n0.2 0.9\n0.3 0.8\n");
  EXPECT_EXIT(table.ReadTable("short.den", 0), testing::ExitedWithCode(300 & 0xFF), "short.den holds 3 usable pairs");
}

// Equal or falling radii would make the interpolation divide by zero and the
// cell density infinite: the file is refused with the pair named.
TEST(EDT1DDeathTest, RadiiThatDoNotIncreaseEndTheRun) {
  TempDir dir;
  DensityDir env(dir.Path());
  const struct { const char* text; const char* message; } cases[] = {
      {"0.1 1\n0.2 0.9\n0.2 0.8\n0.4 0.7\n0.5 0.6\n", "pair 3 \\(r = 0.2, rho = 0.8\\): the radius does not increase"},
      {"0.1 1\n0.3 0.9\n0.2 0.8\n0.4 0.7\n0.5 0.6\n", "pair 3 \\(r = 0.2, rho = 0.8\\): the radius does not increase"},
      {"0.1 1\n0.2 inf\n0.3 0.8\n0.4 0.7\n0.5 0.6\n", "pair 2 \\(r = 0.2, rho = inf\\): a value is not finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir.Write("bad.den", c.text);
    EDT1D table;
    EXPECT_EXIT(table.ReadTable("bad.den", 0), testing::ExitedWithCode(300 & 0xFF),
                std::string("# Error: EDT1D::ReadTable, .*bad.den ") + c.message);
  }
}

// Electrons in a radial table as the program interpolates it: Simpson in ln r
// from far below the first radius to the last one.
double Electrons(const EDT1D& t) {
  const double a = std::log(1e-7), b = std::log(t.r[t.ND]);
  const int n = 20000;
  const double h = (b - a) / n;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double r = std::exp(a + i * h);
    const double f = 4.0 * M_PI * r * r * r * t.Density(r);
    sum += f * (i == 0 || i == n ? 1 : (i % 2 != 0 ? 4 : 2));
  }
  return sum * h / 3.0;
}

TEST(ShippedDensitiesTest, EveryAtomHoldsItsElectrons) {
  DensityDir env(std::string(MORVEX_SOURCE_DIR) + "/Tables");
  for (int z = 1; z <= 92; ++z) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d.den", z);
    EDT1D table;
    table.ReadTable(name, 0);
    EXPECT_GE(table.ND, 999) << name;
    EXPECT_NEAR(table.r[0], 1e-4, 1e-9) << name;
    EXPECT_NEAR(table.r[table.ND], 12.0, 1e-6) << name;
    EXPECT_NEAR(Electrons(table), z, 0.01 * z) << name;
  }
}

TEST(ShippedDensitiesTest, HydrogenIsTheExactGroundState) {
  DensityDir env(std::string(MORVEX_SOURCE_DIR) + "/Tables");
  EDT1D table;
  table.ReadTable("N01.den", 0);
  for (double r : {0.001, 0.05, 0.3, 1.0, 3.0, 8.0}) {
    const double exact = std::exp(-2.0 * r / kBohr) / (M_PI * kBohr * kBohr * kBohr);
    EXPECT_NEAR(table.Density(r) / exact, 1.0, 1e-4) << r;
  }
}

// A 4 x 6 x 5 table of f(i, j, k) = 1 + i + 2 j + 3 k over a box of 2 x 3 x 4 A.
EDT LinearTable() {
  EDT t;
  t.Init(2.0, 3.0, 4.0, 4, 6, 5);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 5; ++k) t.Set(i, j, k, 1.0 + i + 2 * j + 3 * k);
  return t;
}

TEST(EDTTest, GridPointsAndInterpolation) {
  EDT t = LinearTable();
  EXPECT_EQ(t.size, 8 * 4 * 6 * 5);
  EXPECT_EQ(t.stride1, 30);
  EXPECT_EQ(t.stride2, 5);
  // Point (i, j, k) sits at (-L/2 + i L/N, ...): the corner of the box is index 0.
  EXPECT_DOUBLE_EQ(t.Density(-1.0, -1.5, -2.0), 1.0);
  EXPECT_DOUBLE_EQ(t.Density(-1.0 + 0.5, -1.5 + 2 * 0.5, -2.0 + 3 * 0.8), 1.0 + 1 + 4 + 9);
  // Between grid points the lookup is trilinear: a linear function comes back exactly.
  const double x = -1.0 + 1.3 * 0.5, y = -1.5 + 2.6 * 0.5, z = -2.0 + 0.45 * 0.8;
  EXPECT_NEAR(t.Density(x, y, z), 1.0 + 1.3 + 2 * 2.6 + 3 * 0.45, 1e-12);
}

TEST(EDTTest, FoldsPeriodically) {
  EDT t = LinearTable();
  const double points[][3] = {{0.1, 0.2, 0.3}, {-0.77, 1.1, -1.9}, {0.9, -1.4, 1.2}};
  for (const auto& p : points) {
    const double here = t.Density(p[0], p[1], p[2]);
    for (int n : {-3, -1, 1, 2}) {
      EXPECT_NEAR(t.Density(p[0] + n * 2.0, p[1], p[2]), here, 1e-9);
      EXPECT_NEAR(t.Density(p[0], p[1] + n * 3.0, p[2]), here, 1e-9);
      EXPECT_NEAR(t.Density(p[0], p[1], p[2] + n * 4.0), here, 1e-9);
    }
  }
}

TEST(EDTTest, NonPositiveValuesTakeTheLargestNeighbour) {
  EDT t;
  t.Init(1.0, 1.0, 1.0, 2, 2, 2);
  for (int n = 0; n < 8; ++n) t.data[n] = 0.0;
  EXPECT_EQ(t.Density(-0.25, -0.25, -0.25), 0.0);
  t.Set(1, 1, 1, 5.0);
  // Every other corner is 0 and so replaced by 5: the cell reads 5 throughout.
  EXPECT_DOUBLE_EQ(t.Density(-0.3, -0.1, -0.45), 5.0);
  EDT never;
  EXPECT_EQ(never.Density(0.0, 0.0, 0.0), 0.0);
}

// The lookup form (floats in lines along z, in blocks of 2 x 2 lines) reads
// what the doubles give, to float rounding, on a grid whose odd sizes leave
// partial blocks, folded from any cell
// and along a path; a table with a non-positive value keeps its corner rule.
TEST(EDTTest, TheLookupFormAgreesWithTheDoubles) {
  EDT doubles;
  doubles.Init(2.0, 3.0, 4.0, 7, 6, 9);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 9; ++k) doubles.Set(i, j, k, std::exp(std::sin(1.7 * i + 0.3 * j * k) + 0.2 * k));
  EDT lookup = doubles;
  lookup.MakeLookup();
  double worst = 0.0;
  double along[EDT::kMaxAlong];
  for (int t = 0; t < 300; ++t) {
    // Irrational starts and steps: no point lands on a box edge by design.
    const double x = -7.0 + 0.047 * M_SQRT2 * t, y = 5.0 - 0.061 * M_PI * t, z = -9.0 + 0.073 * M_E * t;
    // Every tenth path takes steps of more than half a box.
    const double stretch = t % 10 == 0 ? 70.0 : 1.0;
    const double dx = 0.013 * stretch * std::sin(t), dy = 0.021 * stretch * std::cos(t),
                 dz = 0.017 * stretch * M_SQRT2;
    lookup.DensitiesAlong(x, y, z, dx, dy, dz, EDT::kMaxAlong, along);
    for (int n = 0; n < EDT::kMaxAlong; ++n) {
      const double exact = doubles.Density(x + n * dx, y + n * dy, z + n * dz);
      // Relative to the value, or to 1 (the scale of the table) where the last
      // cell extrapolates towards 0.
      const double scale = std::max(exact, 1.0);
      worst = std::max(worst, std::fabs(along[n] - exact) / scale);
      if (n == 0) worst = std::max(worst, std::fabs(lookup.Density(x, y, z) - exact) / scale);
    }
    // A path's points, found four at a time, are the points found one by one, bit for bit.
    double px = x, py = y, pz = z;
    for (int n = 0; n < EDT::kMaxAlong; ++n, px += dx, py += dy, pz += dz)
      ASSERT_EQ(along[n], lookup.Density(px, py, pz)) << t << " " << n;
  }
  EXPECT_LT(worst, 1e-6);  // float rounding, a few times 6e-8 where the last cell extrapolates

  doubles.Set(3, 2, 4, 0.0);
  EDT withHole = doubles;
  withHole.MakeLookup();
  const double p[3] = {-1.0 + 3.4 * 2.0 / 7, -1.5 + 2.5 * 3.0 / 6, -2.0 + 3.5 * 4.0 / 9};
  EXPECT_EQ(withHole.Density(p[0], p[1], p[2]), doubles.Density(p[0], p[1], p[2]));
  withHole.DensitiesAlong(p[0], p[1], p[2], 0.0, 0.0, 0.0, 1, along);
  EXPECT_EQ(along[0], doubles.Density(p[0], p[1], p[2]));
}

void WriteAscii(const TempDir& dir, const std::string& name, int values) {
  std::ostringstream text;
  text << "an electron density\nsecond header line\n2.0 4 3.0 6 4.0 5 rest of line\n";
  for (int n = 0; n < values; ++n) text << 0.5 + n * 0.25 << (n % 7 == 6 ? "\n" : " ");
  dir.Write(name, text.str());
}

TEST(EDTTest, AsciiTableIsReadAndStoredInBinary) {
  TempDir dir;
  DensityDir env(dir.Path());
  WriteAscii(dir, "EDT_X", 120);
  EDT t;
  ASSERT_EQ(t.ReadTable3D("EDT_X", 1), 0);
  EXPECT_EQ(t.N1, 4);
  EXPECT_EQ(t.N2, 6);
  EXPECT_EQ(t.N3, 5);
  EXPECT_DOUBLE_EQ(t.Ly, 3.0);
  EXPECT_DOUBLE_EQ(t.Get(1, 2, 3), 0.5 + (30 + 10 + 3) * 0.25);

  const std::string bin = ReadFile(dir.File("EDT_X.lit"));
  ASSERT_EQ(bin.size(), 301u + 8 * 120);
  EXPECT_EQ(bin.rfind(" EDT File ( " + dir.File("EDT_X.lit") + " ) \n  LADO (A)   N_POINTS\n", 0), 0u);
  EXPECT_NE(bin.find(" 2.000000 4\n 3.000000 6\n 4.000000 5 "), std::string::npos);
  EXPECT_EQ(bin[300], '\n');
  EXPECT_EQ(bin[299], ' ');

  // The binary copy is preferred and gives the same table.
  std::filesystem::remove(dir.File("EDT_X"));
  EDT again;
  ASSERT_EQ(again.ReadTable3D("EDT_X", 1), 0);
  for (int n = 0; n < 120; ++n) EXPECT_EQ(again.data[n], t.data[n]);
}

TEST(EDTTest, TruncatedOrMissingTablesAreNotUsed) {
  TempDir dir;
  DensityDir env(dir.Path());
  EDT none;
  testing::internal::CaptureStderr();
  EXPECT_EQ(none.ReadTable3D("EDT_Y", 1), 1);
  // Nothing is wrong with a table not made yet: the caller says that it makes it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  WriteAscii(dir, "EDT_Y", 120);
  EDT full;
  ASSERT_EQ(full.ReadTable3D("EDT_Y", 1), 0);
  std::filesystem::resize_file(dir.File("EDT_Y.lit"), 301 + 8 * 100);

  // With the ASCII form present, the short binary is passed over and rewritten whole.
  EDT t;
  testing::internal::CaptureStderr();
  ASSERT_EQ(t.ReadTable3D("EDT_Y", 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("holds 800 of the 960 data bytes"), std::string::npos);
  EXPECT_EQ(t.data[119], full.data[119]);
  EXPECT_EQ(std::filesystem::file_size(dir.File("EDT_Y.lit")), 301u + 960);

  // Without it, a short binary means no table at all.
  std::filesystem::resize_file(dir.File("EDT_Y.lit"), 301 + 8 * 100);
  std::filesystem::remove(dir.File("EDT_Y"));
  EDT u;
  testing::internal::CaptureStderr();
  EXPECT_EQ(u.ReadTable3D("EDT_Y", 1), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(u.Empty());

  // An ASCII table that ends early is not used either.
  WriteAscii(dir, "EDT_Z", 119);
  EDT v;
  testing::internal::CaptureStderr();
  EXPECT_EQ(v.ReadTable3D("EDT_Z", 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ends after 119 of its 120 values"), std::string::npos);
}

// A damaged binary copy (junk after the data, a value that is not a number)
// is passed over like a cut one; a "nan" in the ASCII form is refused and never
// reaches a binary copy.
TEST(EDTTest, DamagedTablesAreNotUsed) {
  TempDir dir;
  DensityDir env(dir.Path());
  WriteAscii(dir, "EDT_Y", 120);
  EDT full;
  testing::internal::CaptureStderr();
  ASSERT_EQ(full.ReadTable3D("EDT_Y", 1), 0);
  testing::internal::GetCapturedStderr();
  const std::string good = ReadFile(dir.File("EDT_Y.lit"));
  std::string nanBytes = good;
  nanBytes.replace(301 + 8 * 17, 8, std::string("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8));
  const struct { const char* what; std::string file; const char* message; } cases[] = {
      {"junk appended", good + "junk", "is longer than the 960 data bytes its header announces"},
      {"NaN bytes", nanBytes, "holds a value that is not a number \\(value 17\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("EDT_Y.lit", c.file);
    EDT t;
    testing::internal::CaptureStderr();
    ASSERT_EQ(t.ReadTable3D("EDT_Y", 1), 0);  // from the ASCII form
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(testing::internal::RE::PartialMatch(err, testing::internal::RE(c.message))) << err;
    EXPECT_EQ(t.data[17], full.data[17]);
    EXPECT_EQ(ReadFile(dir.File("EDT_Y.lit")), good);  // made again
  }

  std::ostringstream text;
  text << "h\nh\n2.0 2 2.0 2 2.0 2\n0.1 0.2 nan 0.4 0.5 0.6 0.7 0.8\n";
  dir.Write("EDT_N", text.str());
  EDT t;
  testing::internal::CaptureStderr();
  EXPECT_EQ(t.ReadTable3D("EDT_N", 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("value 3 of " + dir.File("EDT_N") + " (nan) is not a finite"),
            std::string::npos);
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("EDT_N.lit")));
}

// The binary copy is written under a temporary name and renamed: a full disk
// leaves nothing under the final name, and a folder that cannot be written is
// named as such. The table stays usable in memory either way.
TEST(EDTTest, UnwritableBinaryIsReportedAndNeverLeftHalfWritten) {
  TempDir dir;
  EDT big;
  big.Init(5.0, 5.0, 5.0, 40, 40, 40);  // 512 000 bytes of data
  for (int n = 0; n < 40 * 40 * 40; ++n) big.data[n] = 0.5;
  const std::string path = dir.File("EDT_Big");
  auto onAFullDisk = [&] {
    test::LimitFileSize(100000);
    const bool stored = big.SaveBinTable3D(path.c_str());
    const long left = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    std::fprintf(stderr, "stored %d, files left %ld\n", stored, left);
    std::exit(stored ? 1 : 0);
  };
  EXPECT_EXIT(onAFullDisk(), testing::ExitedWithCode(0),
      "# EDT::SaveBinTable3D, can't write .*/EDT_Big.lit \\(File too large\\): the density table is used from "
      "memory.*\nstored 0, files left 0\n");

  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
  auto inAReadOnlyFolder = [&] {
    if (!test::BecomeUnprivileged(dir)) std::exit(2);
    std::exit(big.SaveBinTable3D(path.c_str()) ? 1 : 0);
  };
  EXPECT_EXIT(inAReadOnlyFolder(), testing::ExitedWithCode(0), "can't write .*/EDT_Big.lit \\(Permission denied\\)");
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0700));
  EXPECT_FALSE(big.SaveBinTable3D("/nonexistent-folder/EDT_Si"));
}

TEST(EDTTest, LongPathsKeepTheHeaderWithinItsBytes) {
  TempDir dir;
  const std::string deep = dir.File(std::string(150, 'd'));
  std::filesystem::create_directories(deep + "/" + std::string(150, 'e'));
  const std::string path = deep + "/" + std::string(150, 'e') + "/EDT_Long";
  EDT t = LinearTable();
  testing::internal::CaptureStderr();
  t.SaveBinTable3D(path.c_str());
  testing::internal::GetCapturedStderr();
  const std::string bin = ReadFile(path + ".lit");
  ASSERT_EQ(bin.size(), 301u + t.size);
  EXPECT_EQ(bin[300], '\n');
  EXPECT_NE(bin.find(" 2.000000 4\n 3.000000 6\n 4.000000 5 "), std::string::npos);
  EXPECT_NE(bin.find("EDT_Long.lit ) \n"), std::string::npos);
}

}  // namespace
}  // namespace morvex
