// The join of split doses: four simulations of three implants give three
// files, on the grid of the deeper part, the shallower part averaged into the
// wider bins, trailing empty bins dropped, and the doses of the parts kept;
// parts without a usable file are reported and left out; a split dose whose
// last part is missing ends the run.
#include "output/join_splitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/hist.h"
#include "output/output_folder.h"
#include "support/test_support.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

constexpr double kCmPerNm = 1e-7;

struct Row {
  double depth;  // nm
  double concentration;
};

std::vector<Row> DataRows(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r{};
    fields >> r.depth >> r.concentration;
    rows.push_back(r);
  }
  return rows;
}

class Join : public testing::Test {
 protected:
  // The final profile of simulation `simulation`, species 1: `ions` ions of
  // weight 1, evenly spread over [0, spread) angstrom, and one more of weight
  // `deepestWeight` at `deepest`; returns the file's text.
  std::string WriteProfile(int simulation, double dose, int ions, double spread, double deepest,
                           double deepestWeight = 1.0) {
    Hist h;
    h.Initialize(0, 1000.0, dose);
    for (int i = 0; i < ions; ++i) h.Add((i + 0.5) * spread / ions, 1.0, 0.0);
    h.Add(deepest, deepestWeight, 0.0);
    h.Build();
    char name[16];
    std::snprintf(name, sizeof(name), "P%02d", simulation);
    h.SaveHisto(folder_, 1, name, 1, 100, 100);
    std::snprintf(name, sizeof(name), ".P%02d_01", simulation);
    return ReadFile(folder_.FilePath(name));
  }

  std::string Joined(int implant) {
    char name[16];
    std::snprintf(name, sizeof(name), "P%02d_01", implant);
    return ReadFile(folder_.FilePath(name));
  }

  SplitDoseProfiles Run(const std::vector<bool>& moreParts) const {
    SplitDoseProfiles run{dir_.Path(), "P", {}};
    for (bool more : moreParts) run.simulations.push_back({{1}, more});
    return run;
  }

  TempDir dir_;
  OutputFolder folder_{dir_.Path()};
};

TEST_F(Join, ThreeImplantsFromFourSimulations) {
  const double doses[4] = {1e13, 2e13, 5e13, 1e14};
  const int ions[4] = {400, 300, 900, 200};
  WriteProfile(1, doses[0], ions[0], 500.0, 500.0);
  const std::string shallow = WriteProfile(2, doses[1], ions[1], 300.0, 300.0);
  const std::string deep = WriteProfile(3, doses[2], ions[2], 900.0, 900.0);
  // Nothing beyond 200 angstrom but a record of no weight that sets the range:
  // half the bins stay empty at the end.
  WriteProfile(4, doses[3], ions[3], 200.0, 400.0, 0.0);

  // The per-ion lines leave the standard output in fixed notation; the report keeps its own.
  const std::ios::fmtflags flags = std::cout.flags();
  std::cout.setf(std::ios::fixed, std::ios::floatfield);
  testing::internal::CaptureStdout();
  JoinSplitting(Run({false, true, false, false}));
  const std::string report = testing::internal::GetCapturedStdout();
  std::cout.flags(flags);
  EXPECT_NE(report.find("Reading ... " + folder_.FilePath(".P03_01") + "\n# 100 901 901 0\nPerfil 2 (Prof= 89.1 ) N=99\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Writting ... " + folder_.FilePath("P03_01") + "\n"), std::string::npos) << report;
  EXPECT_FALSE(std::filesystem::exists(folder_.FilePath("P04_01")));

  // Implant 2: the deeper part's grid (90 nm in 100 bins); each wide bin adds
  // the average of the three shallow bins it covers (0.3 nm each, 30 nm in all).
  const std::vector<Row> joined = DataRows(Joined(2));
  const std::vector<Row> a = DataRows(shallow), b = DataRows(deep);
  ASSERT_EQ(joined.size(), 100u);
  for (int j = 0; j < 100; ++j) {
    double averaged = 0.0;
    for (int k = 3 * j; k < 3 * j + 3 && k < 100; ++k) averaged += a[k].concentration / 3.0;
    const double expected = b[j].concentration + averaged;
    EXPECT_NEAR(joined[j].depth, 0.9 * j, 1e-4) << j;
    EXPECT_NEAR(joined[j].concentration, expected, 1e-5 * expected) << "bin " << j;
  }
  EXPECT_EQ(Joined(2).substr(0, Joined(2).find('\n')), "# 100 901 901 0") << "the header of the last part";

  // Implant 3 passes through, without its 50 empty bins at the end.
  EXPECT_EQ(DataRows(Joined(3)).size(), 50u);
  EXPECT_NE(Joined(3).find("# Next numbers are:\n#  Depth(nm), Conc. (at/cm^3)\n"), std::string::npos);

  // Each profile holds its whole dose, the deepest ion in its last bin: the
  // joined integral is the sum of the parts' doses.
  auto integral = [](const std::vector<Row>& rows, double widthNm) {
    double sum = 0.0;
    for (const Row& r : rows) sum += r.concentration * widthNm * kCmPerNm;
    return sum;
  };
  const double share2 = doses[1] + doses[2];
  EXPECT_NEAR(integral(joined, 0.9), share2, 1e-5 * share2);
  const double share1 = doses[0];
  EXPECT_NEAR(integral(DataRows(Joined(1)), 0.5), share1, 1e-5 * share1);
}

TEST_F(Join, PartsWithoutProfileAreReportedAndLeftOut) {
  const std::string first = WriteProfile(1, 1e14, 100, 300.0, 300.0);
  // Part 2 missing; part 3 empty; part 4 every ion back through the surface.
  dir_.Write(".P03_01", "");
  Hist back;
  back.Initialize(0, 1000.0, 1e14);
  back.Add(-5.0, 1.0, 0.0);
  back.Build();
  back.SaveHisto(folder_, 1, "P04", 1, 100, 100);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  JoinSplitting(Run({true, true, true, false}));
  const std::string errors = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  for (const char* part : {".P02_01", ".P03_01", ".P04_01"}) {
    EXPECT_NE(errors.find(folder_.FilePath(part)), std::string::npos) << part << " not named in\n" << errors;
  }
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
  const std::vector<Row> joined = DataRows(Joined(1)), alone = DataRows(first);
  ASSERT_EQ(joined.size(), alone.size());
  for (std::size_t k = 0; k < alone.size(); ++k) {
    EXPECT_NEAR(joined[k].concentration, alone[k].concentration, 1e-6 * alone[k].concentration) << k;
  }
}

TEST_F(Join, SplitDoseWithoutItsLastPartEndsTheRun) {
  WriteProfile(1, 1e14, 10, 100.0, 100.0);
  WriteProfile(2, 1e14, 10, 100.0, 100.0);
  EXPECT_EXIT(JoinSplitting(Run({false, true})), testing::ExitedWithCode(406 & 0xFF),
              "# Error en MAINLOOP.CPP: JoinSplitting\\(\\)");
}

}  // namespace
}  // namespace morvex
