/*
 * Builds the progress text that the caller writes out. On a terminal, Update rewrites one line in
 * place at most every quarter second. In a log, it adds a line when a new tenth of the total is
 * reached or 30 s have passed. Clear erases the terminal line so that other output can follow, and
 * Finish writes the closing line.
 */
#include "farm/progress_meter.h"

#include <cmath>
#include <cstdio>

namespace morvex {

namespace {

// A terminal line is rewritten at most this often (seconds).
constexpr double kTerminalInterval = 0.25;
// A log gets a line at least this often (seconds) between the tenths.
constexpr double kLogInterval = 30.0;

// 125 s gives "2 min 05 s", and 3725 s gives "1 h 02 min".
std::string Duration(double seconds) {
  char buffer[48];
  if (seconds < 60.0) {
    std::snprintf(buffer, sizeof(buffer), "%.0f s", seconds);
  } else if (seconds < 3600.0) {
    std::snprintf(buffer, sizeof(buffer), "%d min %02d s", static_cast<int>(seconds / 60.0),
                  static_cast<int>(std::fmod(seconds, 60.0)));
  } else {
    std::snprintf(buffer, sizeof(buffer), "%d h %02d min", static_cast<int>(seconds / 3600.0),
                  static_cast<int>(std::fmod(seconds, 3600.0) / 60.0));
  }
  return buffer;
}

}  // namespace

std::string ProgressLine(const ProgressPoint& p) {
  // A total of 0 counts as 100 %; the percentage is floored, so 99.6 % shows as 99 % until the
  // last ion is in.
  const double percent = p.total != 0 ? 100.0 * p.done / p.total : 100.0;
  const double rate = p.elapsedSeconds > 0.0 ? p.done / p.elapsedSeconds : 0.0;
  char head[160];
  std::snprintf(head, sizeof(head), "# Progress: %u of %u ions (%.0f %%), %.3g ions/s, %s elapsed", p.done, p.total,
                std::floor(percent), rate, Duration(p.elapsedSeconds).c_str());
  std::string line = head;
  if (p.done >= p.total) return line + ", done";
  // Until an ion is in, nothing says how long the rest takes.
  if (rate > 0.0) {
    // With 250 of 1000 ions done in 50 s, the rate is 5 ions/s and 150 s are left, shown as "about
    // 2 min 30 s left".
    const double left = (p.total - p.done) / rate;
    return line + (left < 1.0 ? std::string(", under 1 s left") : ", about " + Duration(left) + " left");
  }
  return line + ", time left not known yet";
}

ProgressMeter::ProgressMeter(const ProgressSettings& settings)
    : settings_(settings), lastShown_(settings.startSeconds) {}

std::string ProgressMeter::Update(unsigned int done, double now) {
  const ProgressPoint point{done, settings_.total, now - settings_.startSeconds};
  if (settings_.terminal) {
    // A new line is held back only while one is on screen, uncleared, and drawn less than 0.25 s
    // ago; after Clear the line is redrawn at once.
    if (shownOnTerminal_ && !cleared_ && now - lastShown_ < kTerminalInterval) return "";
    cleared_ = false;
    lastShown_ = now;
    lastDone_ = done;
    shownOnTerminal_ = true;
    // Back to the start of the line, and clear what a longer line left.
    return "\r" + ProgressLine(point) + "\033[K";
  }
  // With 370 of 1000 ions the tenth is 3; a total of 0 gives 10.
  const int tenth = settings_.total != 0 ? static_cast<int>(10.0 * done / settings_.total) : 10;
  if (tenth <= lastTenth_ && now - lastShown_ < kLogInterval) return "";
  lastTenth_ = tenth;
  lastShown_ = now;
  lastDone_ = done;
  return ProgressLine(point) + "\n";
}

std::string ProgressMeter::Clear() {
  if (!settings_.terminal || !shownOnTerminal_ || cleared_) return "";
  cleared_ = true;
  return "\r\033[K";
}

std::string ProgressMeter::Finish(unsigned int done, double now) {
  const ProgressPoint point{done, settings_.total, now - settings_.startSeconds};
  if (settings_.terminal) return (shownOnTerminal_ ? "\r" : "") + ProgressLine(point) + "\033[K\n";
  // In a log, Finish adds no line when the last line already showed this count, unless the count
  // is 0.
  if (done == lastDone_ && done != 0) return "";
  lastDone_ = done;
  return ProgressLine(point) + "\n";
}

}  // namespace morvex
