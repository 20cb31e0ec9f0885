/*
 * Turns the input file into the simulation's state. ReadInput registers and reads the keywords,
 * fills missing species and RS0 defaults, then checks limits, values and the crystal frame. It
 * then splits doses, traces target histories, checks the histogram names, creates the output
 * folder and writes Parameters.out. Every check that calls Fatal comes before the folder and
 * Parameters.out are made, except a failed write of Parameters.out. At the end the HSTFile names
 * lose their trailing blank and the lines of the four gnuplot keywords are stored in
 * keywordLines_, which CheckGnuplotTexts reads later.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "core/check.h"
#include "core/exit_status.h"
#include "input/dose_splitting.h"
#include "input/input.h"
#include "input/target_histories.h"
#include "input/value_checks.h"
#include "output/output_folder.h"
#include "output/run_lock.h"
#include "physics/rs0_defaults.h"
#include "simulation/keywords.h"
#include "simulation/simulation.h"
#include "target/damage_profile.h"
#include "target/thermal.h"

namespace morvex {

namespace {

// The output folder: "D" followed by the base name of the input file.
void MakeOutputDirectory(const char* inputFile, char (&outputDirectory)[300]) {
  // A folder name longer than 299 characters is cut to fit the buffer.
  std::snprintf(outputDirectory, sizeof(outputDirectory), "%s", OutputFolderOf(inputFile).c_str());
  // A failure shows later, when the first file cannot be written there.
  std::error_code ignored;
  // The error_code overload throws nothing, and a folder that already exists is no error.
  std::filesystem::create_directories(outputDirectory, ignored);
}

// "ABC 1 0 0 (line 3)", or "(the default)" when the file does not give it.
std::string GivenAt(const char* keyword, const Vector& v, const Input& in) {
  // A keyword the file does not give yields a line of 0 or less, so the text reads "the default".
  const int line = in.LineOf(keyword);
  return Formatted("%s %g %g %g (%s)", keyword, v.x, v.y, v.z,
                   line > 0 ? ("line " + std::to_string(line)).c_str() : "the default");
}

// Values that can run but are likely a unit mistake: each gets a warning
// with what to write, and the run goes on.
constexpr double kHighestPlausibleDose = 1e18;  // ions/cm^2, beyond any implant

void WarnImplausibleValues(const char* file, const List<LayerRecord>& layers, const List<ImplantRecord>& simulations,
                           const Input& in) {
  int number = 0;
  for (const LayerRecord& layer : layers) {
    ++number;
    const Vector& cell = layer.latticeParameters;
    // The smallest edge of the cell. With edges of 5.43, XMin 0 and XMax 5, the 5 Å layer warns
    // and suggests XMax 50 for 5 nm.
    const double edge = std::min({cell.x, cell.y, cell.z});
    const double thickness = layer.XMax - layer.XMin;
    // Written negated so that a zero, negative or NaN thickness, or one of at least an edge, skips
    // the warning.
    if (!(thickness > 0.0 && thickness < edge)) continue;
    std::cerr << Formatted("# Warning: ReadInput, %s: layer %d from XMin %g to XMax %g is %g Å thick (%g nm), thinner "
                           "than one cell edge (%g Å). Depths in the input are in Å (angstrom, 10 Å = 1 nm): for "
                           "%g nm write XMax %g, or XMax %g nm\n",
                           file, number, layer.XMin, layer.XMax, thickness, thickness / 10.0, edge, layer.XMax,
                           layer.XMax * 10.0, layer.XMax);
  }
  number = 0;
  for (const ImplantRecord& entry : simulations) {
    ++number;
    // Negated as well: a NaN dose or one of exactly 1e18 does not warn.
    if (!(entry.dose > kHighestPlausibleDose)) continue;
    // LineOf gives one line per keyword, so the warning of every simulation names the same Dose
    // line.
    const int line = in.LineOf("Dose");
    std::cerr << Formatted("# Warning: ReadInput, %s%s: Dose %g (simulation %d) is above %g ions/cm², more than "
                           "any implant; the dose is in ions per square centimetre (1e15 = 1e15 cm^-2)\n",
                           file, line > 0 ? (" line " + std::to_string(line)).c_str() : "", entry.dose, number,
                           kHighestPlausibleDose);
  }
  std::cerr.flush();
}

}  // namespace

// argv[1] is the input path. StartInProcess calls this with argc 2 and a null-ended argv.
void Simulation::ReadInput(int argc, char** argv) {
  if (argc < 2) {
    Fatal(kStatusCannotOpen, "# Error, I do not known the name of input file.\n");
  }
  ImplantRecord implant;
  // Species index 1, the first one the list holds.
  implant.implantedAtom = 1;
  Input in(argv[1]);
  RegisterKeywords(in, *this, implant);
  in.ReadParameters();

  // With no Atom in the input, the two species added here are the whole table, and the first
  // becomes the current species.
  if (model.species.NumberOfElements() == 0) {
    ion_.currentSpecies = model.species.Add(Species("B", 11.0, 5, 519.0));
    model.species.Add(Species("Si", 28.086, 14, 519.0));
  }
  // Checked after the defaults are added, so the count includes them.
  if (model.species.NumberOfElements() > kMaxSpecies) {
    Fatal(kStatusTooManySpecies, "Maximum number of atoms reached. Please recompile.\n");
  }
  // The RS0 values and the stopping tables have one slot per layer.
  if (model.layers.NumberOfElements() > kMaxLayers) {
    // NextLayer is counted as layers minus one: 5 layers read give "5 layers given (NextLayer 4
    // times)".
    Fatal(kStatusTooManyLayers, Formatted("# Error: ReadInput, %d layers given (NextLayer %d times) but a target holds at most "
                 "MAXLAYER = %d; merge layers or simulate the stack in parts\n",
                 model.layers.NumberOfElements(), model.layers.NumberOfElements() - 1, kMaxLayers));
  }

  // An RS0 the input does not give is the implanted species' own (the
  // record being read is reported with the keywords).
  const auto resolveRS0 = [&](ImplantRecord& entry) {
    // Only NaN entries change, so an RS0 the input gives stays. The default comes from the Z of
    // the record's implanted species.
    for (double& rs0 : entry.RS0) {
      if (std::isnan(rs0)) rs0 = DefaultRS0(model.species.Goto(entry.implantedAtom).Z);
    }
  };
  for (ImplantRecord& entry : simulations) resolveRS0(entry);
  // The record still being read is resolved too, since its values are reported with the keywords.
  resolveRS0(implant);
  // Runs after RS0 resolution, so it never sees a NaN RS0.
  CheckKeywordValues(simulations, model.layers, tallies.damage.binWidth, model.species.NumberOfElements());
  if (parameters_.IonsPerBatch < 1 || parameters_.IonsPerBatch > kMaxIonsPerBatch) {
    Fatal(kStatusIonsPerBatch, Formatted("# Error: ReadInput, IonsPerBatch %d: a worker simulates from 1 to %d ions "
                                         "before it sends them to the master; give a number in that range (1, the "
                                         "default, sends every ion on its own)\n",
                                         parameters_.IonsPerBatch, kMaxIonsPerBatch));
  }

  // A non-zero FLAT must form a frame with ABC as judged by FrameProblem. A zero FLAT is chosen
  // here only for ABC (1,0,0) or (1,1,0), and any other ABC ends the run.
  if (parameters_.FLAT != NullVector) {
    const std::string problem = FrameProblem(parameters_.ABC, parameters_.FLAT);
    if (!problem.empty()) {
      Fatal(kStatusNoFlat, std::string("# Error: ReadInput, ") + argv[1] + " " + GivenAt("ABC", parameters_.ABC, in) + " and " +
                               GivenAt("FLAT", parameters_.FLAT, in) + " make no crystal frame: " + problem + "\n");
    }
  } else {
    if (parameters_.ABC == Vector(1.0, 0.0, 0.0)) {
      parameters_.FLAT = Vector(0.0, 1.0, 0.0);
    } else if (parameters_.ABC == Vector(1.0, 1.0, 0.0)) {
      parameters_.FLAT = Vector(0.0, 0.0, 1.0);
    } else {
      Fatal(kStatusNoFlat, "# Error: You must define de Y axe with FLAT token\n");
    }
  }

  // Warnings only; the run goes on whatever they find.
  WarnImplausibleValues(argv[1], model.layers, simulations, in);

  // The temperature of the last record read. With Therm off, -1 goes to ThermalAmplitudes in its
  // place.
  launch_.temperature = implant.temperature;
  ThermalAmplitudes(model.species, parameters_.Therm != 0 ? launch_.temperature : -1.0, thermal_);

  // SplitDoses may change the count of simulations, so both limits below are checked after it.
  SplitDoses(simulations);
  if (simulations.NumberOfElements() > kMaxSimulations) {
    Fatal(kStatusInputBounds, Formatted("# Error: ReadInput, dose splitting makes %d simulations of the %s, but a run "
                                        "holds at most %d; give fewer simulations or fewer parts per dose "
                                        "(DoseDistribution), or split the input into several runs\n",
                                        simulations.NumberOfElements(), argv[1], kMaxSimulations));
  }
  if (simulations.NumberOfElements() == 0) {
    Fatal(kStatusNoSimulation, Formatted("# Error: ReadInput, DoseSplitting On with Dose %g leaves no simulation to run; "
                 "give a positive Dose or set DoseSplitting Off\n",
                 implant.dose));
  }

  std::string damageFile = parameters_.PreviousDamageFile;
  // At most one trailing blank is removed.
  if (!damageFile.empty() && damageFile.back() == ' ') damageFile.pop_back();
  TraceTargetHistories(simulations, damageFile);

  // Before anything is written: the first file of a name would otherwise
  // come after every ion of the first simulation. Each simulation has its own.
  for (const ImplantRecord& entry : simulations) {
    std::string histogramName = entry.HSTFile;
    // Only the copy loses its blank: the stored HSTFile keeps it until after Parameters.out is
    // written.
    if (!histogramName.empty()) histogramName.pop_back();  // the blank the text reader ends every value with
    const std::string nameProblem = HistogramNameProblem(histogramName);
    if (nameProblem.empty()) continue;
    const int line = in.LineOf("HSTFile[");
    // LineOf gives one line for the keyword, so with several simulations the line named may belong
    // to another one.
    Fatal(kStatusTableName, std::string("# Error: ReadInput, ") + argv[1] +
                                (line > 0 ? " line " + std::to_string(line) : std::string()) + ": HSTFile[ " +
                                histogramName + " ]: " + nameProblem + "\n");
  }

  // Only now, after every input check above, is anything created on disk.
  MakeOutputDirectory(argv[1], outputDirectory);
  in.SetFileName(std::string(outputDirectory) + "/Parameters.out");
  // When the failed write left errno at 0, EIO is reported in its place.
  if (in.WriteParameters() != 0) {
    Fatal(kCannotWriteStatus, CannotWrite("Input::WriteParameters", std::string(outputDirectory) + "/Parameters.out",
                                          errno != 0 ? errno : EIO));
  }

  for (ImplantRecord& entry : simulations) {
    const std::size_t n = std::strlen(entry.HSTFile);
    // From here on each HSTFile lacks its trailing blank, and an empty name stays empty.
    if (n > 0) entry.HSTFile[n - 1] = 0;
  }
  // The name given last, as the report shows it.
  std::snprintf(parameters_.HSTFile, sizeof(parameters_.HSTFile), "%s",
                simulations.Goto(simulations.NumberOfElements()).HSTFile);
  // A keyword absent from the file gets LineOf's value of 0 or less, which CheckGnuplotTexts
  // leaves out of its message.
  for (const char* text : {"GPInit[", "GPPlot[", "GPInitDamage[", "GPPlotDamage["}) keywordLines_[text] = in.LineOf(text);
}

}  // namespace morvex
