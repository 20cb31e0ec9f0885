#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "run/simulation.h"

namespace morvex {

// Minimal reader until the keyword table lands: checks the input file, fills
// the default species and one default simulation, and makes the output folder.
void Simulation::ReadInput(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "# Error, I do not known the name of input file.\n");
    std::exit(300);
  }
  std::FILE* f = std::fopen(argv[1], "r");
  if (f == nullptr) {
    std::fprintf(stderr, "# Error: Input::ReadParameters, Can't open %s\n", argv[1]);
    std::exit(300);
  }
  std::fclose(f);
  if (AtomList.NumberOfElements() == 0) AtomList.Add(Species("Si", 28.086, 14, 645.0));
  if (gSimulationList.NumberOfElements() == 0) gSimulationList.Add(ImplantRecord());
  std::string base = argv[1];
  const auto slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::snprintf(gOutputDirectory, sizeof(gOutputDirectory), "D%s", base.c_str());
  mkdir(gOutputDirectory, 0755);
  const size_t n = std::strlen(HSTFile);
  if (n > 0) HSTFile[n - 1] = 0;
}

}  // namespace morvex
