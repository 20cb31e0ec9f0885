// The end of a simulation on the master, after whole ions: the summary on
// the standard output and in summary.json, the profile as CSV, and the PNG of
// the final profiles drawn without a display and without any plot switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

using SimulationEnd = IonRun;

TEST_F(SimulationEnd, SummaryCsvAndPictureOfTheFinalProfiles) {
  // Two silicon layers: an interface at 20 nm to draw, and no table beyond silicon's.
  const std::string silicon =
      "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
      "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n";
  Start("Atom B 5 11.009 1480\nAtom Si 14 28.086 645\n" + silicon + "XMax 200\nNextLayer\n" + silicon +
        "XMin 200\nABC 1 0 0\nFLAT 0 1 0\nENERGY 2000\nTha 7\nPhi 22\nNumberOfImplants 40\nDose 1e14\n"
        "RareEvent 1\nHSTFile[ P ]\n");
  PlotEnvironment headless;
  headless.available = true;
  headless.errorFile = dir_.File("gnuplot.err");
  sim->plots.environment = headless;
  // The weighted mean depth of the ions at rest, from the records themselves.
  double weight = 0.0, weightedDepth = 0.0;
  Run(40, [&](const List<Atom>& batch) {
    for (const Atom& a : batch) {
      if (!IsIon(a) || Depth(a) < 0.0) continue;
      weight += a.Weight;
      weightedDepth += a.Weight * Depth(a);
    }
  });
  testing::internal::CaptureStdout();
  sim->EndSimulation(1);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_NE(out.find("Summary of simulation 1: B 2 keV, tilt 7 deg, twist 22 deg, dose 1e+14 cm^-2; 40 ions"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Pearson IV: "), std::string::npos) << out;
  const std::string json = ReadFile(sim->outputFolder().FilePath("summary.json"));
  const std::string rp = "\"rp_nm\": ";
  const size_t at = json.find(rp);
  ASSERT_NE(at, std::string::npos) << json;
  EXPECT_NEAR(std::stod(json.substr(at + rp.size())), weightedDepth / weight / 10.0, 1e-4 * weightedDepth / weight);
  const std::string csv = ReadFile(sim->outputFolder().FilePath("profile_01_01.csv"));
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "depth_nm,concentration_cm3,lower,upper");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101);

  const std::string image = sim->outputFolder().FilePath("P01.png");
  const std::string png = ReadFile(image);
  EXPECT_EQ(png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)), 0) << image;
  EXPECT_GT(png.size(), 10000u) << "a picture with curves, not an empty frame";
  const std::string err = ReadFile(dir_.File("gnuplot.err"));
  EXPECT_EQ(err.find("gnuplot>"), std::string::npos) << "gnuplot refused a command:\n" << err;
}

// A molecular ion: each of its atoms counts in its species' dose, each
// species is summed up once, and the summary names the molecule.
TEST_F(SimulationEnd, MolecularIonCountsEveryAtomOnce) {
  Start("Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAtom F 9 18.998 300\n"
        "LatticeParameter 5.431 5.431 5.431\nXTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"
        "Projectiles 1 3 3 0\nENERGY 5000\nTha 7\nNumberOfImplants 40\nDose 1e14\nHSTFile[ P ]\n");
  // Atoms at rest per species, from the records themselves.
  double atRest[4] = {};
  Run(40, [&](const List<Atom>& batch) {
    for (const Atom& a : batch)
      if (a.State == IMPLANTED_ION) atRest[a.Element] += a.Weight;
  });
  testing::internal::CaptureStdout();
  sim->EndSimulation(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Summary of simulation 1: BF2 5 keV"), std::string::npos) << out;

  const std::string json = ReadFile(sim->outputFolder().FilePath("summary.json"));
  EXPECT_NE(json.find("\"ion\": \"BF2\""), std::string::npos) << json;
  const auto retained = [&](const std::string& symbol) {
    const size_t at = json.find("\"symbol\": \"" + symbol + "\"");
    EXPECT_NE(at, std::string::npos) << symbol;
    EXPECT_EQ(json.find("\"symbol\": \"" + symbol + "\"", at + 1), std::string::npos) << symbol << " listed twice";
    const std::string key = "\"retained_dose_cm2\": ";
    return std::stod(json.substr(json.find(key, at) + key.size()));
  };
  // 1e14 B and 2e14 F, less what left the target: F holds as many times the
  // B dose as F atoms came to rest per B atom. Counted once per F, the F dose
  // would come out half of this.
  ASSERT_GT(atRest[1], 0.0);
  ASSERT_GT(atRest[3], 0.0);
  const double b = retained("B"), f = retained("F");
  EXPECT_LE(b, 1e14);
  EXPECT_LE(f, 2e14);
  EXPECT_GT(f, 1.5e14);
  EXPECT_NEAR(f / b, atRest[3] / atRest[1], 1e-6 * atRest[3] / atRest[1]);
  EXPECT_TRUE(std::filesystem::exists(sim->outputFolder().FilePath("profile_01_03.csv")));
}

// Each simulation writes its final files under its own HSTFile[ name, and
// its summary says what the target held when it began.
TEST_F(SimulationEnd, EachSimulationWritesUnderItsOwnNameAndSaysItsTarget) {
  Start(std::string(kSiliconTarget) + "ENERGY 2000\nNumberOfImplants 5\nHSTFile[ first ]\nNextSimulation\n"
        "HSTFile[ second ]\nNextSimulation\nFreshTarget On\n");
  std::string out;
  for (int n = 1; n <= 3; ++n) {
    if (n > 1) BeginInProcess(*sim, n - 1);
    Run(5);
    testing::internal::CaptureStdout();
    sim->EndSimulation(n);
    out += testing::internal::GetCapturedStdout();
  }
  for (const char* file : {".first01_01", ".second02_01", ".second03_01"}) {
    EXPECT_TRUE(std::filesystem::exists(sim->outputFolder().FilePath(file))) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(sim->outputFolder().FilePath(".second01_01")));
  EXPECT_FALSE(std::filesystem::exists(sim->outputFolder().FilePath(".first02_01")));
  const size_t second = out.find("Summary of simulation 2");
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.find("  target: undamaged\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  target: damaged by 1e+13 cm^-2 of simulation 1 (", second), std::string::npos) << out;
  EXPECT_NE(out.find("  target: undamaged\n", out.find("Summary of simulation 3")), std::string::npos) << out;
}

// An input may hold any bytes: a symbol cut inside a UTF-8 letter, Latin-1
// notes, a name that is no UTF-8 at all. summary.json stays JSON that a strict
// reader parses, each stray byte a U+FFFD.
TEST_F(SimulationEnd, SummaryJsonOfAnInputThatIsNotUtf8) {
  // An Atom symbol must be the element of its Z, so the bytes that are not
  // UTF-8 come from the input's name and its texts.
  Start("# r\xe9sum\xe9 of a boron implant \xff\xfe\nAtom B 5 11.009 1480\nAtom Si 14 28.086 645\n"
        "LatticeParameter 5.431 5.431 5.431\nXTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"
        "ENERGY 2000\nNumberOfImplants 5\nHSTFile[ P\xe9 ]\n");
  sim->runSummary.input = "imp\xe9\xed\xa0\x80.in";  // as the command line named it
  Run(5);
  testing::internal::CaptureStdout();
  sim->EndSimulation(1);
  testing::internal::GetCapturedStdout();
  dir_.Write("check.py", R"(import json, sys
raw = open(sys.argv[1], "rb").read()
s = json.loads(raw.decode("utf-8"))
assert s["input"] == "imp\ufffd\ufffd\ufffd\ufffd.in", s["input"]
assert s["simulations"][0]["ion"] == "B", s["simulations"][0]["ion"]
print("ok")
)");
  const CommandResult r =
      RunCommand("python3 check.py '" + sim->outputFolder().FilePath("summary.json") + "' 2>&1", dir_.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
}  // namespace morvex::test
