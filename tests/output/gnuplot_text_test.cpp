/*
 * Checks that GnuplotTextDanger returns an empty string for ordinary plot styling, and a reason
 * naming the construct for text that runs a program, reads commands or writes a file. Each text is
 * checked in one of two places, the initial commands or a plot item. A case passes when the
 * returned reason contains the expected phrase.
 */
#include "output/gnuplot_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

// What users write to style their plots passes, in both places.
TEST(GnuplotText, StylingPasses) {
  // These must give no reason in either place: a semicolon inside quotes, "!=" in a title, "set
  // output_format" (which begins like "set o"), and an if/else.
  for (const char* text : {"", "t \"This work\" ", "w l lw 2 t 'B 15 keV' ", "set key left; set mxtics 5 ",
                           "set logscale y; set format y '10^{%L}' ", "set yrange [1e15:1e22]; set grid ",
                           "set output_format ", "set term png; set title \"x != y\" ", "if (1) set grid; else unset grid ",
                           "set label 1 'a ; b' at 10,1e18 ", "set style data lines "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GnuplotTextDanger(text, GnuplotPlace::COMMANDS), "");
    EXPECT_EQ(GnuplotTextDanger(text, GnuplotPlace::PLOT_ITEM), "");
  }
  // Here "!" is part of a comparison inside a using expression, not a shell escape.
  EXPECT_EQ(GnuplotTextDanger("u 1:($2 != 0 ? $2 : 1/0) w l ", GnuplotPlace::PLOT_ITEM), "");
}

// Each way of running a program, reading commands or writing a file, also
// abbreviated, hidden after a condition or built from escapes.
TEST(GnuplotText, CommandsAndFilesAreFound) {
  struct Case {
    const char* text;
    GnuplotPlace place;
    const char* reason;
  };
  const GnuplotPlace kInit = GnuplotPlace::COMMANDS, kPlot = GnuplotPlace::PLOT_ITEM;
  for (const Case& c : {
           // Abbreviations such as l, lo, ca, sa and set o are caught along with full words. So
           // are commands after a semicolon, an if or inside a loop body, and a pipe written as an
           // escape or built with sprintf's %c.
           Case{"system(\"touch x\") ", kInit, "\"system\", which runs a program"},
           Case{"t system('id') ", kPlot, "\"system\""},
           Case{"!touch x ", kInit, "a shell escape '!'"},
           Case{"t 'a'; !touch x ", kPlot, "a shell escape '!'"},
           Case{"set title \"`id`\" ", kInit, "a command between backquotes"},
           Case{"load 'x.gp' ", kInit, "\"load\", which reads commands from a file"},
           Case{"l 'x.gp' ", kInit, "\"l\" (load), which reads commands from a file"},
           Case{"set grid; ca 'x.gp' ", kInit, "\"ca\" (call)"},
           Case{"if (1) lo 'x.gp' ", kInit, "\"lo\" (load)"},
           Case{"do for [i=1:2] { sa 'x' } ", kInit, "\"sa\" (save), which writes a file"},
           Case{"set o 'x.png' ", kInit, "\"set o\" (set output), which writes the plot into a file"},
           Case{"set key; set print 'x' ", kInit, "\"set print\", which sends print into a file"},
           Case{"t 'a'; set table 'x' ", kPlot, "\"set table\""},
           Case{"cd '/tmp' ", kInit, "\"cd\", which changes the folder"},
           Case{"eval s ", kInit, "runs a text as commands"},
           Case{"x = 'sys'; @x ", kInit, "a macro '@'"},
           Case{", '< cat /etc/passwd' ", kPlot, "a pipe"},
           Case{", \"\\074cat x\" ", kPlot, "a pipe"},
           Case{"set title '|lpr' ", kInit, "a pipe"},
           Case{", sprintf('%c', 60).'cat x' ", kPlot, "the format %c"},
           Case{"fit f(x) 'd' via a ", kInit, "\"fit\", which writes the file fit.log"},
           Case{"import f(x) from 'lib.so' ", kInit, "loads a library"},
       }) {
    SCOPED_TRACE(c.text);
    const std::string danger = GnuplotTextDanger(c.text, c.place);
    // Only a substring of the reason is checked, so the message may say more than the expected
    // phrase.
    EXPECT_NE(danger.find(c.reason), std::string::npos) << danger;
  }
}

}  // namespace
}  // namespace morvex
