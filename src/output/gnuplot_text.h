// The user's own gnuplot texts (GPInit[, GPPlot[, ...) are sent to gnuplot as
// they stand, and gnuplot can run programs, read commands from files and
// write files. An input file comes from anyone, so what in such a text would
// do more than style a plot is found here, to be refused unless the user
// allows it explicitly.
#pragma once

#include <string>

namespace morvex {

// Where a text stands in a script: at the start of a command (GPInit[,
// GPInitDamage[), or inside the plot command after a file name (GPPlot[,
// GPPlotDamage[).
enum class GnuplotPlace { COMMANDS, PLOT_ITEM };

// What in `text` would make gnuplot run a program, run other text as
// commands, read commands from a file or write a file, with why ("the command
// load, which reads commands from a file"), or empty when nothing does.
// Command names are matched with gnuplot's abbreviations ("set o" is "set
// output"); a string that holds '<' or '|' is a pipe when used as a file name.
std::string GnuplotTextDanger(const std::string& text, GnuplotPlace place);

// The environment variable that, set to 1, lets such texts through.
constexpr const char* kAllowGnuplotCommandsVariable = "MORVEX_ALLOW_GNUPLOT_COMMANDS";

}  // namespace morvex
