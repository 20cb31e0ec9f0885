// The master's merge and end of a simulation on whole ions: the periodic
// output points, the per-ion lines, the damage and cross-section lines, the
// final profiles and their weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "output/hist.h"
#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

using MasterOutput = IonRun;

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(MasterOutput, OutputPointsLinesAndEndOfSimulation) {
  Start(std::string(kSiliconTarget) +
        "ENERGY 1000\nNumberOfImplants 300\nDose 1e13\nRareEvent 1\nREThreshold 100\nREInterval 100\n"
        "REShow On\nPearsonIV On\nHSTFile[ P ]\nVerbose On\n");
  // The per-ion lines go to their file, not to the standard output.
  EXPECT_EQ(Run(300), "");

  const OutputFolder& out = sim->outputFolder();
  // b = 100 is not beyond the threshold: the first output point is 200.
  EXPECT_EQ(ReadFile(out.FilePath("RE_Depths.01")).substr(0, 4), "200\t");
  EXPECT_EQ(Lines(ReadFile(out.FilePath("RE_Depths.01"))), 2);
  EXPECT_EQ(ReadFile(out.FilePath(".P_01")).substr(0, 6), "# 300 ");
  EXPECT_EQ(Lines(ReadFile(out.FilePath("DDBC_1D.dat"))), 300);

  testing::internal::CaptureStdout();
  sim->EndSimulation(1);
  const std::string end = testing::internal::GetCapturedStdout();
  EXPECT_NE(end.find("Mean Distance     = "), std::string::npos) << end;
  EXPECT_NE(end.find("\nProjectile 1,\tReal ions = "), std::string::npos) << end;
  EXPECT_TRUE(std::regex_search(end, std::regex("Next parameter is valid only if RareEvent is deactivated\n\n"
                                                "Sigma_0 = [0-9.e+-]+ cm\\^2\n\n")))
      << end;
  EXPECT_GT(sim->tallies.sigma0, 0.0);
  // One line per ion record, numbered by batch, after the column heads.
  const std::string lines = ReadFile(out.FilePath("ions_01.txt"));
  EXPECT_EQ(lines.substr(0, 16), "    Ion      Dep") << lines.substr(0, 200);
  const std::regex ionLine("^ +[0-9]+ +-?[0-9]+\\.[0-9]{4} +0\\.[0-9]{10} +[0-9]+\\.[0-9]{4}  +[-+.e0-9]+ .*$");
  std::istringstream in(lines);
  int ionLines = 0;
  for (std::string line; std::getline(in, line);) ionLines += std::regex_match(line, ionLine);
  EXPECT_GE(ionLines, 300) << lines.substr(0, 400);
  EXPECT_EQ(ionLines, Lines(lines) - 2);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "1000 %g\n", sim->tallies.sigma0);
  EXPECT_EQ(ReadFile(dir_.File("CrossSectionMartin_vs_Energy")), expected);
  // The end adds the thresholds once more, at the batch number after the last.
  const std::string depths = ReadFile(out.FilePath("RE_Depths.01"));
  EXPECT_EQ(Lines(depths), 3);
  EXPECT_NE(depths.find("\n301\t"), std::string::npos) << depths;
  EXPECT_NE(ReadFile(out.FilePath("PearsonIV_01.dat")).find("# Mean range m1 = "), std::string::npos);
  EXPECT_NE(ReadFile(out.FilePath("Amorph1D.dat")).find("percentage_of_amorphization"), std::string::npos);

  // The final profile holds every ion: N x W real ions.
  std::istringstream header(ReadFile(out.FilePath(".P01_01")));
  std::string hash;
  double done, real;
  header >> hash >> done >> real;
  EXPECT_EQ(done, 300);
  EXPECT_NEAR(real, 300 * sim->launch().effectiveWeight, 1e-9);
  EXPECT_TRUE(std::filesystem::exists(out.FilePath(".D_P01_01")));
}

// A batch message of 250 ions in a simulation of 230: the ions beyond 230
// are not merged, the output point 100 (rewritten at 200 within the same
// message) writes nothing, 200 writes the running profiles, and the damage
// file gets one line for the message. PrintIonLines puts the per-ion lines on
// the standard output as well.
TEST_F(MasterOutput, ABatchOfManyIonsMergesUpToTheNumberOfImplants) {
  Start(std::string(kSiliconTarget) +
        "ENERGY 1000\nNumberOfImplants 230\nREThreshold 0\nREInterval 100\nHSTFile[ P ]\nPrintIonLines On\n");
  std::vector<List<Atom>> ions(250);
  for (List<Atom>& ion : ions) {
    sim->RunBatch();
    for (const Atom& a : sim->results) ion.Add(a);
  }
  testing::internal::CaptureStdout();
  const unsigned int next = sim->MergeBatch(ions.data(), static_cast<int>(ions.size()));
  const std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_EQ(next, 231u);
  std::istringstream in(lines);
  unsigned int b = 0, highest = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream(line) >> b;
    highest = std::max(highest, b);
  }
  EXPECT_EQ(highest, 230u);
  testing::internal::CaptureStdout();
  sim->CloseIonLines();
  testing::internal::GetCapturedStdout();
  const std::string file = ReadFile(sim->outputFolder().FilePath("ions_01.txt"));
  ASSERT_GT(file.size(), lines.size());
  EXPECT_EQ(file.substr(file.size() - lines.size()), lines);
  const OutputFolder& out = sim->outputFolder();
  EXPECT_EQ(ReadFile(out.FilePath(".P_01")).substr(0, 6), "# 200 ");
  EXPECT_EQ(Lines(ReadFile(out.FilePath("DDBC_1D.dat"))), 1);
  // The running profile written at 200 is that of the first 200 ions.
  std::istringstream header(ReadFile(out.FilePath(".P_01")));
  std::string hash;
  double done = 0, real = 0;
  header >> hash >> done >> real;
  EXPECT_NEAR(real, 200 * sim->launch().effectiveWeight, 1e-5 * real);  // six printed digits
}

}  // namespace
}  // namespace morvex::test
