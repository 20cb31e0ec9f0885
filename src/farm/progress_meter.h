// How far a simulation is, on the master's standard error: ions done of the
// number asked for, ions per second, time elapsed and time left. On a
// terminal one line is rewritten in place a few times a second; into a file or
// a pipe a plain line goes out every tenth of the ions or every 30 s, so logs
// stay readable.
#pragma once

#include <string>

namespace morvex {

struct ProgressSettings {
  unsigned int total = 0;     // ions of the simulation
  bool terminal = false;      // standard error is a terminal
  double startSeconds = 0.0;  // the clock when the simulation began
};

// The numbers of one progress line.
struct ProgressPoint {
  unsigned int done = 0;
  unsigned int total = 0;
  double elapsedSeconds = 0.0;
};

// "# Progress: 2000 of 10000 ions (20 %), 150 ions/s, 13 s elapsed, about 53 s left".
std::string ProgressLine(const ProgressPoint& point);

class ProgressMeter {
 public:
  explicit ProgressMeter(const ProgressSettings& settings);
  // What to write after `done` ions at `nowSeconds` (the same clock as the
  // start): empty when no line is due.
  std::string Update(unsigned int done, double nowSeconds);
  // Takes a terminal's line away, so that lines written on the same
  // terminal (the per-ion lines) start on a clean line; the next Update
  // draws it again at once.
  std::string Clear();
  // The last line: a terminal's line ends, a log gets the final count unless
  // it has it already.
  std::string Finish(unsigned int done, double nowSeconds);

 private:
  ProgressSettings settings_;
  double lastShown_;            // seconds, of the last line written (or the start)
  int lastTenth_ = 0;           // tenths of the ions reported in a log
  unsigned int lastDone_ = 0;   // ions of the last line written
  bool shownOnTerminal_ = false;
  bool cleared_ = false;
};

}  // namespace morvex
