/*
 * Runs one gnuplot process per window and feeds it scripts. DetectPlotEnvironment probes gnuplot's
 * terminal list and the display, and each PlotWindow::Open copies that result. Draw either shows a
 * plot on x11 and replots it into a PNG, or, headless, draws it only into the PNG while the idle
 * terminal is "unknown". A failed write marks the window lost, and Close then reports false.
 */
#include "output/plot_window.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace morvex {

namespace {

// The window terminal, and the terminal that draws nothing between the plots of a headless window.
constexpr const char* kScreenTerminal = "x11";
constexpr const char* kNoTerminal = "unknown";
// The images are a little larger than the windows, so that a title of the
// window's width keeps its ends in the default font.
constexpr int kImageScaleNumerator = 3;
// A 400 by 400 window gives a 600 by 600 image, using integer division.
constexpr int kImageScaleDenominator = 2;

// Compares whole whitespace-separated words, so "pngcairo" in the list does not count as "png".
bool Lists(const std::string& words, const std::string& word) {
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

PlotEnvironment DetectPlotEnvironment() {
  PlotEnvironment environment;
  std::vector<std::string> probe = environment.program;
  // The added words make gnuplot print its list of terminals on standard output.
  probe.insert(probe.end(), {"-e", "set print '-'; print GPVAL_TERMINALS"});
  std::string terminals, why;
  if (!RunForOutput(probe, &terminals, &why)) {
    std::fprintf(stderr, "# Plots are off: %s cannot be started (%s); install gnuplot to see the plots\n",
                 environment.program[0].c_str(), why.c_str());
    return environment;
  }
  environment.available = true;
  const char* display = std::getenv("DISPLAY");
  const bool hasDisplay = display != nullptr && display[0] != 0;
  // Headless when DISPLAY is unset or empty, or when this gnuplot lacks the x11 terminal.
  environment.headless = !hasDisplay || !Lists(terminals, kScreenTerminal);
  if (Lists(terminals, "png")) {
    environment.imageTerminal = "png";
  } else if (Lists(terminals, "pngcairo")) {
    environment.imageTerminal = "pngcairo";
  } else {
    // The default "png" is cleared when neither terminal exists, so Draw adds no image commands.
    environment.imageTerminal.clear();
  }
  if (environment.headless) {
    std::fprintf(stderr, "# Plots go into PNG and PostScript files of the output folder: %s\n",
                 !hasDisplay ? "there is no display (DISPLAY is not set)"
                             : "this gnuplot has no x11 terminal");
  }
  if (environment.imageTerminal.empty()) {
    std::fprintf(stderr, "# This gnuplot has no PNG terminal: the plots are kept as PostScript only\n");
  }
  return environment;
}

std::string GnuplotQuoted(const std::string& text) {
  // Single quotes: gnuplot runs a command between backquotes in any other
  // string, and a file name must never do that. A quote is doubled; a line
  // end cannot be written in such a string, and no file name of ours has one.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "''";
    } else if (c == '\n') {
      // A line end would break the string, so it becomes '?'. For example, a'b becomes 'a''b'.
      quoted += '?';
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void PlotWindow::Open(const PlotEnvironment& environment, const WindowLook& look, const std::string& folder) {
  folder_ = folder;
  look_ = look;
  headless_ = environment.headless;
  imageTerminal_ = environment.imageTerminal;
  screenTerminal_ = headless_ ? kNoTerminal : kScreenTerminal;
  // Without gnuplot the settings are still stored, but no pipe is opened, so Send and Draw do
  // nothing.
  if (!environment.available) return;
  ProgramLaunch launch;
  launch.arguments = environment.program;
  if (!headless_) {
    char geometry[64];
    // For the default look this gives "400x400+0+0", the X window size and position.
    std::snprintf(geometry, sizeof(geometry), "%dx%d+%d+%d", look.width, look.height, look.left, look.top);
    launch.arguments.insert(launch.arguments.end(),
                            {"-fn", "8x16", "-geometry", geometry, "-title", look.title, "-pointsize", "3"});
  }
  launch.outputFile = environment.outputFile;
  launch.errorFile = environment.errorFile;
  std::string why;
  failed_ = false;
  if (!pipe_.Open(launch, &why)) {
    failed_ = true;
    std::fprintf(stderr, "# Plots are off for %s: gnuplot cannot be started (%s)\n", look.title.c_str(),
                 why.c_str());
    return;
  }
  // Headless, gnuplot is switched to the terminal that draws nothing, so commands sent between
  // images produce no output.
  if (headless_) Send("set term " + screenTerminal_ + "\n");
}

bool PlotWindow::Close() {
  const bool wasOpen = pipe_.IsOpen();
  const bool clean = pipe_.Close();
  // A window that was never opened, including when gnuplot is unavailable, returns false.
  return wasOpen && clean && !failed_;
}

void PlotWindow::Lost() {
  failed_ = true;
  std::fprintf(stderr, "# Plots are off for %s: gnuplot stopped reading its commands\n", look_.title.c_str());
}

void PlotWindow::Send(const std::string& commands) {
  if (pipe_.IsOpen() && !pipe_.Write(commands)) Lost();
}

void PlotWindow::Draw(const std::string& plot, const std::string& image) {
  if (!pipe_.IsOpen()) return;
  std::string imageTerminal;
  if (!imageTerminal_.empty()) {
    const int width = look_.width * kImageScaleNumerator / kImageScaleDenominator;
    const int height = look_.height * kImageScaleNumerator / kImageScaleDenominator;
    imageTerminal = "set term " + imageTerminal_ + " size " + std::to_string(width) + "," + std::to_string(height) +
                    "\nset output " + GnuplotQuoted(folder_ + "/" + image) + "\n";
  }
  std::string script;
  // Headless, the image terminal is set before the plot, then the output is closed and the idle
  // terminal restored. Without a PNG terminal the plot goes to "unknown" and no image is made.
  if (headless_) {
    script = imageTerminal + plot;
    if (!imageTerminal.empty()) script += "set output\nset term " + screenTerminal_ + "\n";
  } else {
    script = plot;
    // On screen, the plot is drawn first and then replotted into the PNG before switching back to
    // x11.
    if (!imageTerminal.empty()) script += imageTerminal + "replot\nset output\nset term " + screenTerminal_ + "\n";
  }
  Send(script);
}

void PlotWindow::SavePostScript(const std::string& name, bool linear) {
  std::string script = "set term postscript portrait enhanced color solid \"Helvetica\" 8\n";
  script += "set size 0.7,0.35; set format y \"10^{%T}\"\n";
  script += linear ? "set size 0.7,0.35; set format\n" : "set size 0.7,0.35; set format y \"10^{%T}\"\n";
  script += "set output " + GnuplotQuoted(folder_ + "/" + name + ".ps") + "\n";
  // Timestamp and title are cleared for the copy and stay cleared afterwards, so the next script
  // must set its own title.
  script += "unset timestamp; set title; replot\n";
  // Closing the output finishes the file at every output point.
  script += "set output\n";
  script += "set term " + screenTerminal_ + "; unset timestamp; set title\n";
  Send(script);
}

}  // namespace morvex
