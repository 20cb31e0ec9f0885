// One plot window of the run: a gnuplot process that shows its plot on the
// screen and keeps a PNG copy of it in the output folder, or, where no display
// is available, draws the same plot into that PNG file only. PostScript
// copies are made on request in both cases.
#pragma once

#include <string>
#include <vector>

#include "output/gnuplot_pipe.h"

namespace morvex {

// What gnuplot offers on this machine, found once per process.
struct PlotEnvironment {
  bool available = false;                       // false: no plots at all
  std::vector<std::string> program{"gnuplot"};  // the words that start it
  bool headless = true;                         // no screen: images only
  std::string imageTerminal = "png";            // empty: no PNG copies
  std::string outputFile;                       // gnuplot's standard output; empty: ours
  std::string errorFile;                        // gnuplot's standard error; empty: ours
};

// Asks gnuplot for its terminals and looks for a display. Writes one line on
// standard error when plots are off, or when they go into image files only.
PlotEnvironment DetectPlotEnvironment();

// The look of a window on the screen, pixels; its PNG copies are half as large again.
struct WindowLook {
  std::string title;
  int width = 400;
  int height = 400;
  int left = 0;
  int top = 0;
};

// `text` as a gnuplot string constant that gnuplot takes literally.
std::string GnuplotQuoted(const std::string& text);

class PlotWindow {
 public:
  // Starts gnuplot for this window; a window that cannot be started stays
  // closed, and the scripts for it are dropped.
  void Open(const PlotEnvironment& environment, const WindowLook& look, const std::string& folder);
  bool IsOpen() const { return pipe_.IsOpen(); }
  // The output folder that the plots read from and write into.
  const std::string& Folder() const { return folder_; }

  // Sends commands as they are.
  void Send(const std::string& commands);
  // `plot` is a script that ends with a plot command: it is shown in the
  // window and copied into the image "<folder>/<image>"; headless, it is
  // drawn into that image only.
  void Draw(const std::string& plot, const std::string& image);
  // Copies the last plot, without its title, into "<folder>/<name>.ps";
  // the y axis labelled in powers of ten unless linear.
  void SavePostScript(const std::string& name, bool linear);
  // Ends gnuplot once it has drawn everything sent; false when a window that
  // should have drawn did not: gnuplot could not be started, stopped reading,
  // or ended with an error.
  bool Close();

 private:
  void Lost();

  GnuplotPipe pipe_;
  std::string folder_;
  std::string screenTerminal_;  // the terminal between the plots
  std::string imageTerminal_;
  bool headless_ = true;
  WindowLook look_;
  bool failed_ = false;
};

}  // namespace morvex
