// The join of split doses: four simulations of three implants give three
// files, on the grid of the deeper part, the shallower part averaged into the
// wider bins, trailing empty bins dropped, and the doses of the parts kept;
// parts without a usable file are reported and left out; a split dose whose
// last part is missing ends the run; only whole parts of this run are joined.
#include "output/join_splitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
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
    for (bool more : moreParts) run.simulations.push_back({{1}, more, 100});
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

// Each case spoils part 2 of a dose split in three; the join of that implant
// is not written, an older joined file of it is removed, and the part is
// named with the reason. The next implant is still joined.
TEST_F(Join, APartThatIsNotWholeOrNotOfThisRunIsNamedAndNothingIsJoined) {
  struct Case {
    const char* what;
    std::function<void(const std::string& good)> spoil;  // given the good text of part 2
    std::function<void(SplitDoseProfiles&)> run;         // what the run knows of its parts
    const char* reason;
  };
  const std::string part2 = ".P02_01";
  auto replaceLine = [](const std::string& text, int line, const std::string& with) {
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at) + with + text.substr(text.find('\n', at));
  };
  const Case cases[] = {
      {"cut short", [&](const std::string& good) { dir_.Write(part2, good.substr(0, good.size() / 2)); }, nullptr,
       "line [0-9]+ is not four finite numbers|holds [0-9]+ profile lines instead of 100"},
      {"nan", [&](const std::string& good) { dir_.Write(part2, replaceLine(good, 40, "7.8 nan 1 2")); }, nullptr,
       "line 41 is not four finite numbers: \"7.8 nan 1 2\""},
      {"1e300", [&](const std::string& good) { dir_.Write(part2, replaceLine(good, 40, "7.8 1e300 1 2")); },
       nullptr, "line 41 is not a profile line"},
      {"empty", [&](const std::string&) { dir_.Write(part2, ""); }, nullptr, "has no profile header"},
      {"binary", [&](const std::string&) { dir_.Write(part2, std::string("\x7f" "ELF\0\0\1", 7)); }, nullptr,
       "has no profile header"},
      {"a folder",
       [&](const std::string&) {
         std::filesystem::remove(dir_.File(part2));
         std::filesystem::create_directory(dir_.File(part2));
       },
       nullptr, "is not a regular file"},
      {"missing", [&](const std::string&) { std::filesystem::remove(dir_.File(part2)); }, nullptr,
       "cannot be read \\(No such file or directory\\)"},
      {"of another simulation", [&](const std::string&) { WriteProfile(2, 1e14, 50, 300.0, 300.0); },
       [](SplitDoseProfiles& r) { r.simulations[1].implants = 51; }, "counts 100 trajectories where its simulation has 51"},
      {"written before the run began",
       [&](const std::string&) {
         std::filesystem::last_write_time(dir_.File(part2), std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::hours(2));
       },
       [](SplitDoseProfiles& r) { r.runStart = std::time(nullptr) - 60; }, "was written before this run began"},
      {"not simulated by this run (stopped before it)", [&](const std::string&) {},
       [](SplitDoseProfiles& r) { r.simulations[1].simulated = r.simulations[2].simulated = false; },
       "was not simulated in this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.File(part2));
    WriteProfile(1, 1e14, 100, 300.0, 300.0);
    const std::string good = WriteProfile(2, 1e14, 100, 300.0, 300.0);
    WriteProfile(3, 1e14, 100, 300.0, 300.0);
    WriteProfile(4, 1e14, 100, 300.0, 300.0);
    dir_.Write("P01_01", "an earlier run's joined profile\n");
    c.spoil(good);
    SplitDoseProfiles run = Run({true, true, false, false});
    if (c.run) c.run(run);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool joined = JoinSplitting(run);
    const std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(joined);
    EXPECT_TRUE(std::regex_search(errors, std::regex("# Error: JoinSplitting, " + folder_.FilePath(part2) + " (" +
                                                     c.reason + ").*; implant 1 is not joined")))
        << errors;
    EXPECT_FALSE(std::filesystem::exists(folder_.FilePath("P01_01")));
    EXPECT_EQ(DataRows(Joined(2)).size(), 100u) << "the next implant is joined";
  }
}

TEST_F(Join, APartWhoseIonsAllLeftAddsNothing) {
  const std::string first = WriteProfile(1, 1e14, 100, 300.0, 300.0);
  Hist back;
  back.Initialize(0, 1000.0, 1e14);
  back.Add(-5.0, 1.0, 0.0);
  back.Build();
  back.SaveHisto(folder_, 1, "P02", 1, 100, 100);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(JoinSplitting(Run({true, false})));
  testing::internal::GetCapturedStdout();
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
