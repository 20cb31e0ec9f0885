// The summary of a run's simulations: a block of text per simulation for the
// standard output, and every simulation of the run in one JSON document
// ("summary.json" in the output folder; docs/output.md gives its schema).
#pragma once

#include <string>
#include <vector>

#include "output/profile_summary.h"
#include "output/target_history.h"

namespace morvex {

constexpr const char* kSummaryFile = "summary.json";
constexpr const char* kSummarySchema = "morvex-summary/1";

// The implant of one simulation as the input gives it.
struct ImplantDescription {
  std::string ion;  // the ion as a formula of its species: "B", "BF2"
  double energyKeV = 0.0;
  double tiltDegree = 0.0;
  double twistDegree = 0.0;
  double dose = 0.0;  // ions/cm^2
  unsigned int ionsSimulated = 0;
};

struct SpeciesSummary {
  int species = 0;          // index in the species list, from 1
  std::string symbol;
  std::string profileCsv;   // file name in the output folder
  ProfileSummary profile;
};

struct SimulationSummary {
  int number = 0;  // from 1, a split dose counting one per part
  ImplantDescription implant;
  TargetHistory target;  // what the target held when the simulation began
  std::vector<SpeciesSummary> species;
  double seconds = 0.0;  // wall time of the simulation
};

struct RunSummary {
  std::string input;  // the input file as given on the command line
  std::vector<SimulationSummary> simulations;
};

// Name of the CSV of simulation `simulation`, species `species`: "profile_SS_NN.csv".
std::string ProfileCsvName(int simulation, int species);

std::string SummaryText(const SimulationSummary& summary);
std::string SummaryJson(const RunSummary& run);

}  // namespace morvex
