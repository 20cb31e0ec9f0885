// The outputs of whole ions drawn without a display: the PNG and PostScript
// copies of the plots at every output point, the 3D maps and coordinates at
// the end; and the plot-only mode of the program on an input file whose name
// holds shell metacharacters, with its standard input closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "output/hist.h"
#include "output/histo3d.h"
#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

bool IsPng(const std::string& path) {
  return ReadFile(path).compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

using HeadlessRun = IonRun;

TEST_F(HeadlessRun, PlotsAtOutputPointsAndMapsAtTheEnd) {
  Start(std::string(kSiliconTarget) +
        "ENERGY 2000\nNumberOfImplants 40\nDose 1e13\nRareEvent 1\nREThreshold 0\nREInterval 20\n"
        "ShowHisto1D On\nREShow On\nShowDamage On\nASCII On\nHSTFile[ P ]\n");
  PlotEnvironment headless;
  headless.available = true;
  headless.errorFile = dir_.File("gnuplot.err");
  const std::string folder = sim->outputFolder().Path();
  sim->plots.Open(headless, folder, {true, true, true}, "in.txt");
  Run(20);
  // Every plot is rewritten at every output point: drop the first ones.
  for (const char* image : {"P.png", "P.ps", "RE_Depths.01.png", "RE_Depths.01.ps", "Amorph1D.dat.png"}) {
    std::filesystem::remove(sim->outputFolder().FilePath(image));
  }
  Run(20);
  testing::internal::CaptureStdout();
  sim->EndSimulation(1);
  testing::internal::GetCapturedStdout();
  sim->plots = Plots{};  // waits until gnuplot has drawn everything

  const std::string err = ReadFile(dir_.File("gnuplot.err"));
  EXPECT_EQ(err.find("gnuplot>"), std::string::npos) << "gnuplot refused a command:\n" << err;
  for (const char* image : {"P.png", "RE_Depths.01.png", "Amorph1D.dat.png"}) {
    EXPECT_TRUE(IsPng(sim->outputFolder().FilePath(image))) << image;
  }
  for (const char* copy : {"P.ps", "RE_Depths.01.ps"}) {
    EXPECT_EQ(ReadFile(sim->outputFolder().FilePath(copy)).substr(0, 10), "%!PS-Adobe") << copy;
  }
  EXPECT_EQ(std::filesystem::file_size(sim->outputFolder().FilePath("Ion.01.histo3D.bin")), 1000060u);
  EXPECT_TRUE(std::filesystem::exists(sim->outputFolder().FilePath("Ion.01.histo3D.dat")));
  // One line per virtual ion between two lines of head and two of foot.
  const std::string coordinates = ReadFile(sim->outputFolder().FilePath("Ion.01.coordinates.dat"));
  EXPECT_EQ(LineCount(coordinates), sim->tallies.hist[1].VirtualIons() + 4);
  EXPECT_EQ(static_cast<int>(sim->tallies.maps[1].VirtualIons()), sim->tallies.hist[1].VirtualIons());
}

class PlotOnlyMode : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write(kInput, std::string(kSiliconTarget) +
                           "ShowHisto1D On\nShowDamage On\nHSTFile[ P ]\nNextSimulation\nENERGY 3000\n");
    std::filesystem::create_directory(dir_.File(kFolder));
    std::string profile = "# 10 0.1 12 0\n";
    for (int k = 0; k < 100; ++k) profile += std::to_string(0.2 * k) + " " + std::to_string(1e18 * (k + 1)) + " 1 2\n";
    dir_.Write(std::string(kFolder) + "/.P01_01", profile);
    dir_.Write(std::string(kFolder) + "/.P02_01", profile);
    std::string damage;
    for (int k = 0; k < 100; ++k) damage += std::to_string(0.2 * k) + " 1e20 " + std::to_string(k % 7) + "\n";
    dir_.Write(std::string(kFolder) + "/Amorph1D.dat", damage);
  }

  // Keeps the lines of the file from `first` on, `keep` of them.
  void Cut(const std::string& name, int keep, int first = 0) {
    const std::string text = ReadFile(dir_.File(name));
    std::string kept;
    int line = 0;
    for (size_t at = 0; at < text.size(); ++line) {
      const size_t end = text.find('\n', at) + 1;
      if (line >= first && line < first + keep) kept += text.substr(at, end - at);
      at = end;
    }
    dir_.Write(name, kept);
  }

  CommandResult PlotOnly() {
    return RunCommand("env -u DISPLAY '" + std::string(MORVEX_BINARY) + "' '" + kInput + "' 1 <&-", dir_.Path());
  }

  // A command for a shell, and for gnuplot's backquotes, in the name of the
  // input file and so in every path the plots name.
  static constexpr const char* kInput = "a;touch x`touch y`$(touch z).in";
  static constexpr const char* kFolder = "Da;touch x`touch y`$(touch z).in";
  TempDir dir_;
};

TEST_F(PlotOnlyMode, ReplotsEverySimulationWithoutWaitingForClosedInput) {
  const CommandResult r = PlotOnly();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Implant 1. Press enter\nImplant 2. Press enter\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("gnuplot>"), std::string::npos) << r.err;
  for (const char* file : {"P01.png", "P02.png", "Amorph1D.dat.png"}) {
    EXPECT_TRUE(IsPng(dir_.File(std::string(kFolder) + "/" + file))) << file;
  }
  for (const char* file : {"P01.ps", "P02.ps", "Amorph1D.dat.ps"}) {
    EXPECT_EQ(ReadFile(dir_.File(std::string(kFolder) + "/" + file)).substr(0, 10), "%!PS-Adobe") << file;
  }
  for (const char* made : {"x.in", "y", "z"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_.File(made))) << "a shell read the input file's name";
    EXPECT_FALSE(std::filesystem::exists(dir_.File(std::string(kFolder) + "/" + made)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));

  std::filesystem::remove(dir_.File(std::string(kFolder) + "/.P02_01"));
  const CommandResult missing = PlotOnly();
  EXPECT_EQ(missing.status, 300 & 0xFF);
  EXPECT_NE(missing.err.find("# Error: ShowFinalState1D, File " + std::string(kFolder) + "/.P02_01 not found: "),
            std::string::npos)
      << missing.err;
}

// Plotting is all this mode does: a file it cannot plot, or no gnuplot at
// all, ends it with a status and a message naming the file and why.
TEST_F(PlotOnlyMode, WhatCannotBePlottedEndsTheModeWithAStatus) {
  namespace fs = std::filesystem;
  const std::string folder = std::string(kFolder) + "/";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* env;  // added to the command's environment
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"an empty profile", [&] { dir_.Write(folder + ".P02_01", ""); }, "", 300,
       "# Error: ShowFinalState1D, File Da;touch x`touch y`$(touch z).in/.P02_01 holds no data line"},
      {"a binary profile", [&] { dir_.Write(folder + ".P02_01", std::string("# 1 1 1 0\n\0\1\2\n", 13)); }, "",
       300, ".P02_01 is not a text file (line 2)"},
      {"a folder for a profile",
       [&] {
         fs::remove(dir_.File(folder + ".P01_01"));
         fs::create_directory(dir_.File(folder + ".P01_01"));
       },
       "", 300, ".P01_01 is not a regular file"},
      {"no damage file with ShowDamage On", [&] { fs::remove(dir_.File(folder + "Amorph1D.dat")); }, "", 300,
       "# Error: PlotOnly, File Da;touch x`touch y`$(touch z).in/Amorph1D.dat not found: ShowDamage On plots"},
      // Files cut at a line end: every line whole, the end of the file missing.
      {"a profile cut short", [&] { Cut(folder + ".P02_01", 41); }, "", 300,
       "# Error: ShowFinalState1D, File Da;touch x`touch y`$(touch z).in/.P02_01 holds 40 lines of numbers instead "
       "of 100: it is cut short"},
      {"a profile without its header", [&] { Cut(folder + ".P01_01", 100, 1); }, "", 300,
       ".P01_01 has no profile header"},
      {"a damage file cut short", [&] { Cut(folder + "Amorph1D.dat", 99); }, "", 300,
       "# Error: PlotOnly, File Da;touch x`touch y`$(touch z).in/Amorph1D.dat holds 99 lines of numbers instead of "
       "100: it is cut short"},
      {"no gnuplot", [] {}, "PATH=/nonexistent", 301, "# Error: PlotOnly, gnuplot cannot be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.spoil();
    const CommandResult r = RunCommand(
        "env -u DISPLAY " + std::string(c.env) + " '" + std::string(MORVEX_BINARY) + "' '" + kInput + "' 1 <&-",
        dir_.Path());
    EXPECT_EQ(r.status, c.status & 0xFF) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    fs::remove_all(dir_.File(kFolder));
  }
}

// The gnuplot texts of an input are refused when they would run a command,
// here in the mode that replots a received run; the user who trusts the
// input lets them through explicitly.
TEST_F(PlotOnlyMode, GnuplotCommandsRunOnlyWhenAllowed) {
  dir_.Write(kInput, std::string(kSiliconTarget) + "ShowHisto1D On\nHSTFile[ P ]\nGPInit[ !touch allowed ]\n"
                                                    "NextSimulation\nENERGY 3000\n");
  const std::string program = std::string(MORVEX_BINARY) + "' '" + kInput + "' 1 <&-";
  const CommandResult refused = RunCommand("env -u DISPLAY '" + program, dir_.Path());
  EXPECT_EQ(refused.status, 624 & 0xFF) << refused.err;
  EXPECT_NE(refused.err.find(std::string("# Error: morvex, ") + kInput + " line " +
                             std::to_string(1 + std::count(kSiliconTarget, kSiliconTarget + std::strlen(kSiliconTarget),
                                                           '\n') + 2) +
                             ": GPInit[ !touch allowed ] holds a shell escape '!', which runs the rest of "
                             "the command as a program"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("MORVEX_ALLOW_GNUPLOT_COMMANDS=1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("allowed")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File(std::string(kFolder) + "/P01.png")));

  const CommandResult allowed = RunCommand("env -u DISPLAY MORVEX_ALLOW_GNUPLOT_COMMANDS=1 '" + program, dir_.Path());
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_NE(allowed.err.find("# Warning: "), std::string::npos) << allowed.err;
  EXPECT_TRUE(std::filesystem::exists(dir_.File("allowed")));
}

}  // namespace
}  // namespace morvex::test
