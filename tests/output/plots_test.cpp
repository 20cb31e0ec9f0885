// The plot scripts: the exact commands sent for two species with the user's
// texts, headless and on a screen, captured by a stand-in for gnuplot; the
// same scripts through the real gnuplot, which must accept every line and
// draw the PNG and PostScript files; the arguments of a window whose title
// holds shell metacharacters; a gnuplot that is missing or goes away.
#include "output/plots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// A stand-in for gnuplot that keeps its commands in `capture` and its
// arguments, one per line, in `capture`.args.
std::vector<std::string> Recorder(const std::string& capture) {
  // sh runs the quoted script with the capture path as $0 and the window's arguments as $@. The
  // arguments go one per line to capture.args and stdin goes to capture. With no arguments, printf
  // still prints one empty line, which is why the headless test expects "\n".
  return {"sh", "-c", "printf '%s\\n' \"$@\" > \"$0.args\"; cat > \"$0\"", capture};
}

// Width and height of a PNG file, or 0 x 0 when it is not one.
std::pair<int, int> PngSize(const std::string& bytes) {
  // A PNG starts with its eight-byte signature, and then the IHDR chunk type sits at offset 12.
  // Anything shorter than 24 bytes cannot reach the height field.
  static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto at = [&](std::size_t i) {
    int v = 0;
    // Reads four bytes big-endian: 00 00 02 58 gives 600. Width is at offset 16 and height at 20.
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[i + k]);
    return v;
  };
  return {at(16), at(20)};
}

// SetUp writes every input file the three plots read into dir_, and each test draws from there.
class PlotScripts : public testing::Test {
 protected:
  void SetUp() override {
    // Profiles of species 14 and 5, the damage profile and the splitting depths.
    WriteProfile(".P_14", "# 200 0.5 310 0\n", 1.0);
    WriteProfile(".P_05", "# 300 1.5 410 0\n", 3.0);
    std::string damage = "# Depth(nm) defects percentage_of_amorphization\n";
    std::string depths;
    // 100 rows of depth, defects and percentage; the damage plot draws column 3 against column 1.
    for (int k = 0; k < 100; ++k) {
      damage += std::to_string(k * 0.5) + " " + std::to_string(1e20 * k) + " " + std::to_string(k) + "\n";
    }
    // Five tab-separated rows, each with a trailing tab; the plot draws columns 2, 3 and 4 against
    // column 1.
    for (int b = 1; b <= 5; ++b) {
      depths += std::to_string(100 * b) + "\t" + std::to_string(10 + b) + "\t" + std::to_string(20 + 2 * b) +
                "\t" + std::to_string(30 + 3 * b) + "\t\n";
    }
    dir_.Write("Amorph1D.dat", damage);
    dir_.Write("RE_Depths.01", depths);
  }

  void WriteProfile(const std::string& name, const std::string& header, double scale) {
    std::string text = header;
    for (int k = 0; k < 100; ++k) {
      // The concentration is positive for every k from 0 to 99 and highest near k = 50. For
      // example, k = 0 with scale 1 gives 1e18 * 1 * 101 = 1.01e20. The lower and upper columns
      // are 0.9 and 1.1 of it.
      const double c = scale * 1e18 * (1.0 + k) * (101 - k);
      text += std::to_string(k * 0.3) + " " + std::to_string(c) + " " + std::to_string(0.9 * c) + " " +
              std::to_string(1.1 * c) + "\n";
    }
    dir_.Write(name, text);
  }

  ProfilePlot TwoSpecies() const {
    ProfilePlot plot;
    plot.name = "P";
    // gpInit is sent as its own line after the titles. gpPlot follows each file name in the plot
    // command, as in ".P_14't \"This work\" ,".
    plot.gpInit = "set key left; set mxtics 5";
    plot.gpPlot = "t \"This work\" ";
    plot.species = {14, 5};
    plot.postscript = true;
    return plot;
  }

  // Draws the three plots, each in its own window.
  void DrawAll(const PlotEnvironment& environment, const std::string& capturePrefix) {
    PlotEnvironment e = environment;
    PlotWindow profiles, damage, depths;
    // With an empty prefix, the environment's own program runs. Otherwise each window gets its own
    // recorder, so the three scripts land in separate files.
    if (!capturePrefix.empty()) e.program = Recorder(capturePrefix + "profiles");
    // The title holds ';' and a touch command so the screen test can prove no shell ever sees it.
    profiles.Open(e, {"DOPING_HISTOGRAM:a;touch x.in", 400, 400, 0, 0}, dir_.Path());
    if (!capturePrefix.empty()) e.program = Recorder(capturePrefix + "damage");
    damage.Open(e, {"DAMAGE_HISTOGRAM:in", 400, 400, 400, 0}, dir_.Path());
    if (!capturePrefix.empty()) e.program = Recorder(capturePrefix + "depths");
    depths.Open(e, {"SPLITTING_DEPTHS:in", 350, 400, 400, 100}, dir_.Path());
    ShowFinalState1D(profiles, TwoSpecies());
    ShowAmorphization(damage, "set yrange [0:*]", "t \"damage\" ");
    ShowSplitDepths(depths, 1, 3);
    // Closing waits until every file is drawn.
    profiles.Close();
    damage.Close();
    depths.Close();
  }

  // available must be true, or Open starts no program at all.
  static PlotEnvironment Headless() {
    PlotEnvironment e;
    e.available = true;
    e.headless = true;
    e.imageTerminal = "png";
    return e;
  }

  TempDir dir_;
};

TEST_F(PlotScripts, HeadlessScriptsOfTwoSpeciesWithUserTexts) {
  // Captured scripts go to dir_/sent.profiles, sent.damage and sent.depths.
  DrawAll(Headless(), dir_.File("sent."));
  const std::string d = dir_.Path();
  // The profiles and depths plots carry this copy, because postscript is set for them; the damage
  // script has none.
  const std::string postScriptCopy =
      "set term postscript portrait enhanced color solid \"Helvetica\" 8\n"
      "set size 0.7,0.35; set format y \"10^{%T}\"\n";
  EXPECT_EQ(ReadFile(dir_.File("sent.profiles")),
            "set term unknown\n"
            "set term png size 600,600\n"
            "set output '" + d + "/P.png'\n"
            "set style data lines; set log y\n"
            "set xlabel \"Depth (nm)\"\n"
            "set ylabel \"Conc. (at/cm^3)\"\n"
            "set title \"Trajectories = 300, Real ION = 1.5, Virtual ION = 410\"\n"
            "set key left; set mxtics 5\n"
            "plot '" + d + "/.P_14't \"This work\" ,'" + d + "/.P_05't \"This work\" \n"
            "set output\n"
            "set term unknown\n" +
            postScriptCopy +
            "set size 0.7,0.35; set format y \"10^{%T}\"\n"
            "set output '" + d + "/P.ps'\n"
            "unset timestamp; set title; replot\n"
            "set output\n"
            "set term unknown; unset timestamp; set title\n"
            "reset\n");
  EXPECT_EQ(ReadFile(dir_.File("sent.damage")),
            "set term unknown\n"
            "set term png size 600,600\n"
            "set output '" + d + "/Amorph1D.dat.png'\n"
            "set style data lines; unset log; set grid\n"
            "set xlabel \"Depth (nm)\"\n"
            "set ylabel \"%Amorphization\"\n"
            "set title \"Percentage of Amorphization\"\n"
            "set yrange [0:*]\n"
            "plot '" + d + "/Amorph1D.dat' u 1:3 t \"damage\" \n"
            "set output\n"
            "set term unknown\n");
  const std::string file = "'" + d + "/RE_Depths.01'";
  EXPECT_EQ(ReadFile(dir_.File("sent.depths")),
            "set term unknown\n"
            "set term png size 525,600\n"
            "set output '" + d + "/RE_Depths.01.png'\n"
            "set title \"Split. zones = 4\"\n"
            "set xlabel \"Times\"\n"
            "set ylabel \"Depth (nm)\"\n"
            "unset log y\n"
            "set style data lines\n"
            "plot " + file + " notitle," + file + " u 1:3 notitle," + file + " u 1:4 notitle\n"
            "set output\n"
            "set term unknown\n" +
            postScriptCopy +
            "set size 0.7,0.35; set format\n"
            "set output '" + d + "/RE_Depths.01.ps'\n"
            "unset timestamp; set title; replot\n"
            "set output\n"
            "set term unknown; unset timestamp; set title\n"
            "reset\n");
  // Headless gnuplot gets no window options.
  EXPECT_EQ(ReadFile(dir_.File("sent.profiles.args")), "\n");
}

TEST_F(PlotScripts, ScreenWindowKeepsPngCopyAndTakesTitleAsOneArgument) {
  PlotEnvironment e = Headless();
  e.headless = false;
  DrawAll(e, dir_.File("sent."));
  // The title stays one argument even with ';' and a space in it. Neither the current folder nor
  // dir_ gains x.in.
  EXPECT_EQ(ReadFile(dir_.File("sent.profiles.args")),
            "-fn\n8x16\n-geometry\n400x400+0+0\n-title\nDOPING_HISTOGRAM:a;touch x.in\n-pointsize\n3\n");
  EXPECT_FALSE(std::filesystem::exists("x.in"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.in")));
  const std::string d = dir_.Path();
  const std::string sent = ReadFile(dir_.File("sent.profiles"));
  // Shown in the window, then copied into the PNG file, then the PostScript copy.
  const std::string plotThenPng = "plot '" + d + "/.P_14't \"This work\" ,'" + d +
                                  "/.P_05't \"This work\" \n"
                                  "set term png size 600,600\n"
                                  "set output '" + d + "/P.png'\n"
                                  "replot\n"
                                  "set output\n"
                                  "set term x11\n"
                                  "set term postscript portrait enhanced color solid \"Helvetica\" 8\n";
  EXPECT_NE(sent.find(plotThenPng), std::string::npos) << sent;
  // A screen window starts by plotting in its own terminal. Only the headless script opens with
  // "set term unknown".
  EXPECT_EQ(sent.substr(0, 4), "set ") << "no terminal change before the first plot";
  EXPECT_NE(sent.find("set term x11; unset timestamp; set title\nreset\n"), std::string::npos) << sent;
}

TEST_F(PlotScripts, RealHeadlessGnuplotAcceptsEveryLine) {
  PlotEnvironment e = Headless();
  // gnuplot's error output goes to this file, and an empty file means every command was accepted.
  e.errorFile = dir_.File("gnuplot.err");
  DrawAll(e, "");
  EXPECT_EQ(ReadFile(dir_.File("gnuplot.err")), "") << "gnuplot refused a command";
  for (const char* image : {"P.png", "Amorph1D.dat.png"}) {
    // Each window's size times 1.5 gives its PNG size: 400x400 becomes 600,600, and the 350x400
    // depths window becomes 525,600.
    EXPECT_EQ(PngSize(ReadFile(dir_.File(image))), std::make_pair(600, 600)) << image;
  }
  EXPECT_EQ(PngSize(ReadFile(dir_.File("RE_Depths.01.png"))), std::make_pair(525, 600));
  for (const char* copy : {"P.ps", "RE_Depths.01.ps"}) {
    const std::string ps = ReadFile(dir_.File(copy));
    // A trailer shows that "set output" finished each PostScript file before Close returned.
    EXPECT_EQ(ps.substr(0, 10), "%!PS-Adobe") << copy;
    EXPECT_NE(ps.find("%%Trailer"), std::string::npos) << copy << ": not finished";
  }
}

TEST_F(PlotScripts, MissingProfileEndsTheRun) {
  PlotWindow closed;
  // A default environment leaves the window closed. ShowFinalState1D still looks for the profile
  // file, and the run ends on the missing ".P_07". Exit codes keep 8 bits, so 300 & 0xFF = 44.
  closed.Open(PlotEnvironment{}, {"DOPING_HISTOGRAM:in", 400, 400, 0, 0}, dir_.Path());
  ProfilePlot plot = TwoSpecies();
  plot.species = {14, 7};
  EXPECT_EXIT(ShowFinalState1D(closed, plot), testing::ExitedWithCode(300 & 0xFF),
              "# Error: ShowFinalState1D, File " + dir_.Path() + "/.P_07 not found");
}

TEST(PlotProcess, MissingOrVanishingGnuplotTurnsPlotsOffWithOneLine) {
  TempDir dir;
  // PATH is set to an empty temporary folder so gnuplot cannot be found. It is restored before
  // checking the message, so the rest of the process keeps it.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", dir.Path().c_str(), 1);
  testing::internal::CaptureStderr();
  const PlotEnvironment none = DetectPlotEnvironment();
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "# Plots are off: gnuplot cannot be started (No such file or directory); install gnuplot to see the "
            "plots\n");
  EXPECT_FALSE(none.available);

  // A program that ends at once: the writes fail, no SIGPIPE ends this
  // process, and the window says once that its plots are off.
  PlotEnvironment gone;
  gone.available = true;
  // "true" exits at once and stops reading. Once its end of the pipe is gone, the 4096-byte
  // scripts fail to write.
  gone.program = {"true"};
  PlotWindow window;
  testing::internal::CaptureStderr();
  window.Open(gone, {"W", 400, 400, 0, 0}, dir.Path());
  const std::string script(4096, '\n');
  // The 1 ms pauses give the child time to exit, and at most 2000 tries bound the loop.
  for (int i = 0; i < 2000 && window.IsOpen(); ++i) {
    window.Send(script);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A send to a window that is already off must print nothing more, so the message appears once.
  window.Send(script);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# Plots are off for W: gnuplot stopped reading its commands\n");

  PlotEnvironment missing = gone;
  // Reopening the same window object with a path that does not exist reports ENOENT and leaves it
  // closed.
  missing.program = {dir.File("no-gnuplot")};
  testing::internal::CaptureStderr();
  window.Open(missing, {"W", 400, 400, 0, 0}, dir.Path());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "# Plots are off for W: gnuplot cannot be started (No such file or directory)\n");
  EXPECT_FALSE(window.IsOpen());
}

}  // namespace
}  // namespace morvex
