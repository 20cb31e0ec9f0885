// The check of the input's gnuplot texts, before any plot or ion.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "output/gnuplot_text.h"
#include "simulation/simulation.h"

namespace morvex {

// Each of the four texts goes through GnuplotTextDanger, and an empty answer passes it. A text
// that gets a non-empty answer is only warned about when the environment variable is set, and
// otherwise goes to Fatal with kStatusGnuplotCommand.
void Simulation::CheckGnuplotTexts(const char* inputName) const {
  struct Text {
    const char* keyword;
    const char* value;
    GnuplotPlace place;
  };
  // COMMANDS marks the two init texts and PLOT_ITEM marks the two plot texts: GnuplotTextDanger
  // judges each by the place it takes.
  const Text texts[] = {{"GPInit[", params().GPInit, GnuplotPlace::COMMANDS},
                        {"GPPlot[", params().GPPlot, GnuplotPlace::PLOT_ITEM},
                        {"GPInitDamage[", params().GPInitDamage, GnuplotPlace::COMMANDS},
                        {"GPPlotDamage[", params().GPPlotDamage, GnuplotPlace::PLOT_ITEM}};
  const char* allow = std::getenv(kAllowGnuplotCommandsVariable);
  // Only the exact value "1" allows the texts: unset, empty, "0" or "yes" all keep the check.
  const bool allowed = allow != nullptr && std::strcmp(allow, "1") == 0;
  for (const Text& t : texts) {
    const std::string danger = GnuplotTextDanger(t.value, t.place);
    if (danger.empty()) continue;
    const auto at = keywordLines_.find(t.keyword);
    // keywordLines_ is filled at the end of ReadInput. A keyword missing from it gives 0, and the
    // message then names only the file.
    const int line = at != keywordLines_.end() ? at->second : 0;
    const std::string where = std::string(inputName) + (line > 0 ? " line " + std::to_string(line) : std::string()) +
                              ": " + t.keyword + " " + t.value + "]";
    if (allowed) {
      std::cerr << "# Warning: " << where << " holds " << danger << "; sent to gnuplot as it stands, since "
                << kAllowGnuplotCommandsVariable << "=1\n" << std::flush;
      continue;
    }
    // Reached only when the variable does not allow the text.
    Fatal(kStatusGnuplotCommand,
          "# Error: morvex, " + where + " holds " + danger +
              ". The gnuplot texts of an input go to gnuplot as they stand, so a text that runs programs or reads "
              "or writes files makes the input as powerful as a shell script of whoever wrote it. Remove it from "
              "the text, or, if you trust whoever wrote this input, run with " + kAllowGnuplotCommandsVariable +
              "=1 in the environment (docs/keywords.md, \"Text fields\")\n");
  }
}

}  // namespace morvex
