// The master's side of a batch: the finished ions into the histograms, one
// line per ion, running sums and means, the periodic output; and the end of
// a simulation with its statistics and final files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "core/crystal_frame.h"
#include "output/hist.h"
#include "output/histo3d.h"
#include "output/plots.h"
#include "output/profile_summary.h"
#include "output/run_summary.h"
#include "physics/stopping.h"
#include "simulation/simulation.h"
#include "target/damage_profile.h"

namespace morvex {

namespace {

constexpr double kPi = 3.141592654;
// Atoms per cm^3 of the reference target of the cross-section, and cm per angstrom.
constexpr double kReferenceDensity = 5e22;
constexpr double kCmPerAngstrom = 1e-8;

bool IsIonRecord(const Atom& a) {
  return a.State == BACK_SCATTERED || a.State == IMPLANTED_ION || a.State == OUTSIDE_ION ||
         a.State == ION_NOT_FOLLOWED;
}

}  // namespace

unsigned int Simulation::MergeBatch() { return MergeBatch(&results, 1); }

unsigned int Simulation::MergeBatch(const List<Atom>* ions, int count) {
  // The damage a batch message reports is that of all its ions: each ion
  // takes the cross-section of the whole message (one ion when a batch is one ion).
  double pathOfBatch = 0.0;
  for (int i = 0; i < count; ++i) {
    for (const Atom& r : ions[i]) pathOfBatch += r.Path;
  }
  const double displaced = tallies.damage.displacedTotal;
  tallies.damage.displacedTotal = 0.0;
  // Ions beyond the number of implants are simulated but never merged, as
  // the batches of the other workers are when the simulation is complete.
  const unsigned int first = counters_.batchNumber;
  const unsigned int last =
      count > 1 ? std::max(first, std::min(first + count - 1, launch_.numberOfImplants)) : first;
  for (unsigned int b = first; b <= last; ++b) {
    const List<Atom>& ion = ions[b - first];
    counters_.totalRecords += ion.NumberOfElements();
    if (!ion.Empty()) AddRecordsOfIon(ion, b, {displaced, pathOfBatch});
    if (IsOutputPoint(b) && !SupersededInBatch(b, last)) WritePeriodicOutput(b);
    ++counters_.batchNumber;
  }
  tallies.damage.ReportBatch(outputFolder_);
  return counters_.batchNumber;
}

void Simulation::MergePilotBatch(const List<Atom>* ions, int count) {
  for (int i = 0; i < count; ++i) {
    for (const Atom& r : ions[i]) {
      if (!IsIonRecord(r)) continue;
      const double depth = DepthOf(model.frame, r.Abs);
      splitPilot_.Add(r.Element, {depth, r.Weight, params().REType != 0 ? r.Path : depth});
    }
    splitPilot_.EndIon(tallies.hist);
  }
}

bool Simulation::IsOutputPoint(unsigned int b) const {
  return params().REInterval > 0 && b % static_cast<unsigned int>(params().REInterval) == 0 &&
         static_cast<long>(b) > static_cast<long>(params().REThreshold);
}

bool Simulation::SupersededInBatch(unsigned int b, unsigned int lastOfBatch) const {
  // The running profiles are rewritten whole at every output point: one that
  // a later point of the same batch rewrites is never seen, and writing it
  // would cost a file system flush per point. Appended files and plots
  // keep every point.
  if (params().REShow || params().ShowDamage || params().ShowHisto1D) return false;
  return b + static_cast<unsigned int>(params().REInterval) <= lastOfBatch;
}

void Simulation::AddRecordsOfIon(const List<Atom>& records, unsigned int b, const BatchDamage& damage) {
  double longest = 0.0, durationSum = 0.0, lateralSum = 0.0;
  for (const Atom& r : records) {
    if (r.Time > longest) longest = r.Time;
    const double duration = r.Time - r.StartTime;
    durationSum += duration;
    lateralSum += r.MeanLateral * duration;
    if (r.MaxLateral > counters_.largestLateral) counters_.largestLateral = r.MaxLateral;
    if (!IsIonRecord(r)) continue;
    counters_.totalIterations += r.Collisions;
    counters_.totalPath += r.Path;
    const double depth = DepthOf(model.frame, r.Abs);
    const double distance = params().REType != 0 ? r.Path : depth;
    const int species = r.Element;
    tallies.hist[species].Add(depth, r.Weight, distance);
    tallies.maps[species].Add(FrameComponents(model.frame, r.Abs), r.Weight, r.Path);
    WriteIonLine(FormatIonLine({b, depth, r.Weight, r.Path, longest, r.State}, ionLineNotation_));
  }
  // Running means over the ions: the cascade area (cm^2) and the cross-section.
  const double meanLateral = durationSum != 0.0 ? (lateralSum / durationSum) / launch_.effectiveWeight : 0.0;
  tallies.cascadeArea = ((b - 1) * tallies.cascadeArea + kPi * meanLateral * meanLateral * 1e-16) / b;
  // A batch that went nowhere says nothing of the cross-section.
  if (damage.path != 0.0) {
    tallies.sigma0 = ((b - 1) * tallies.sigma0 + damage.displaced / (kReferenceDensity * damage.path * kCmPerAngstrom)) / b;
  }
}

void Simulation::WriteIonLine(const std::string& line) {
  // Opened by the first ion merged: only the master merges, so a worker
  // leaves no file.
  if (!ionLines_.IsOpen()) {
    if (!ionLines_.Open(outputFolder_.FilePath(IonLinesFileName(simulationNumber_)))) {
      Fatal(kCannotWriteStatus, CannotWrite("Simulation::MergeBatch", outputFolder_.FilePath(IonLinesFileName(simulationNumber_)), errno));
    }
    ionLines_.Write(std::string(kIonLinesHeader).substr(1));
  }
  ionLines_.Write(line);
  if (params().PrintIonLines) std::cout << line;
}

void Simulation::CloseIonLines() {
  if (!ionLines_.Close()) Fatal(kCannotWriteStatus, CannotWrite("Simulation::EndSimulation", ionLines_.Path(), errno));
}

void Simulation::WritePeriodicOutput(unsigned int b) {
  for (int k = 0; k < launch_.speciesCount; ++k) {
    const int s = launch_.species[k];
    Hist& h = tallies.hist[s];
    h.Build();
    if (launch_.rareEvent != 0) h.UpdateSplitDepths();
    if (params().REShow) {
      h.SaveSplitDepths(outputFolder_, s, static_cast<int>(b));
      ShowSplitDepths(plots.splitDepths, s, h.zones);
    }
    h.SaveHisto(outputFolder_, s, launch_.histogramName, params().FullDoseOutput, b, launch_.numberOfImplants);
    h.SaveHistoR(outputFolder_, s, launch_.histogramName);
    if (params().PearsonIV) h.SavePearsonIV(outputFolder_, s, RestMoments(h, model.geometry.BackSurface));
  }
  if (params().ShowDamage) {
    // The plot reads the damage file: it shows the damage of this batch, not
    // of the end of the last simulation.
    tallies.damage.Save(outputFolder_);
    ShowAmorphization(plots.damage, params().GPInitDamage, params().GPPlotDamage);
  }
  if (params().ShowHisto1D) ShowProfiles(plots.profiles, launch_.histogramName, b != 0);
}

void Simulation::ShowProfiles(PlotWindow& window, const std::string& name, bool postscript) {
  ProfilePlot plot;
  plot.name = name;
  plot.gpInit = params().GPInit;
  plot.gpPlot = params().GPPlot;
  plot.species.assign(launch_.species, launch_.species + launch_.speciesCount);
  plot.postscript = postscript;
  ShowFinalState1D(window, plot);
}

void Simulation::WriteCascadeStatistics() {
  const double T = static_cast<unsigned int>(counters_.totalIterations);
  const double meanDistance = static_cast<double>(counters_.totalPath) / T;  // angstrom
  const double nSimMean = static_cast<double>(engine.PartnerTotal) / T;
  const double effectiveDensity = 1e24 * nSimMean / (kPi * model.geometry.interactionRadius * model.geometry.interactionRadius * meanDistance);
  // From now on the numbers are general with 4 significant digits.
  ionLineNotation_ = IonLineNotation::GENERAL4;
  std::cout.unsetf(std::ios::floatfield);
  std::cout << "\n"
            << "Mean Distance     = " << meanDistance << " (A)\n"
            << "Effective density = " << effectiveDensity << " at/cm^3 (aprox.)\n"
            << "NSimMean          = " << nSimMean << " at/col\n"
            << "NColMean          = " << T / launch_.numberOfImplants << " col/cascade\n"
            << "RotationMean      = " << counters_.rotationCount / T << " rot/total_iterations\n"
            << "\n"
            << "Simultaneous col. = " << engine.RepeatedPartners << " vs " << T << " total collisions ("
            << engine.RepeatedPartners / T * 100 << " %)\n";
}

void Simulation::EndSimulation(int n) {
  CloseIonLines();
  if (params().Verbose) WriteCascadeStatistics();
  tallies.damage.Save(outputFolder_);
  char name[300];
  std::snprintf(name, sizeof(name), "%s%02d", launch_.histogramName.c_str(), n);
  for (int k = 0; k < launch_.speciesCount; ++k) {
    const int s = launch_.species[k];
    const double dose = launch_.dose * launch_.atomsPerIon[k];
    Hist& h = tallies.hist[s];
    h.Build();
    if (params().PearsonIV) h.SavePearsonIV(outputFolder_, s, RestMoments(h, model.geometry.BackSurface));
    if (params().REShow) {
      h.SaveSplitDepths(outputFolder_, s, static_cast<int>(counters_.batchNumber));
      ShowSplitDepths(plots.splitDepths, s, h.zones);
    }
    h.SaveHisto(outputFolder_, s, name, params().FullDoseOutput, launch_.numberOfImplants, launch_.numberOfImplants);
    // The final profile against the distance travelled, named as the depth profile.
    h.SaveHistoR(outputFolder_, s, name);
    if (params().Verbose) h.ShowIons(std::cout, s);
    tallies.maps[s].Save(outputFolder_, s, dose, params().WinA * params().WinB, params().ASCII);
    if (params().ASCII) tallies.maps[s].SaveCoordinates(outputFolder_, s, dose);
  }
  // The next simulation reads or makes its own stopping tables.
  model.stopping.FreeTables();
  model.straggling.FreeTables();
  if (pause_ != 0) {
    if (!(std::cin >> pause_)) pause_ = 0;  // no more input: no more pauses
  }
  std::cout.flush();
  std::printf(" Next parameter is valid only if RareEvent is deactivated\n");
  std::printf("\nSigma_0 = %g cm^2\n\n", tallies.sigma0);
  std::fflush(stdout);
  if (std::FILE* f = std::fopen("CrossSectionMartin_vs_Energy", "a+")) {
    std::fprintf(f, "%g %g\n", launch_.energy, tallies.sigma0);
    std::fclose(f);
  }
  WriteSummary(n);
}

void Simulation::WriteSummary(int n) {
  SimulationSummary summary;
  summary.number = n;
  // The implanted atom is always the first species.
  // Fewer ions than asked for when a signal ended the simulation early.
  const unsigned int merged =
      std::min(counters_.batchNumber > 0 ? counters_.batchNumber - 1 : 0, launch_.numberOfImplants);
  summary.implant = {launch_.ionName, launch_.energy * 1e-3, launch_.tilt, launch_.twist,
                     launch_.dose, merged};
  summary.target = launch_.history;
  for (int k = 0; k < launch_.speciesCount; ++k) {
    const int s = launch_.species[k];
    const Hist& h = tallies.hist[s];
    const std::string csv = ProfileCsvName(n, s);
    if (!outputFolder_.Rewrite(csv, ProfileCsv(h, ProfileBinning()))) {
      Fatal(kCannotWriteStatus, CannotWrite("Simulation::WriteSummary", outputFolder_.FilePath(csv), errno));
    }
    const SummaryTarget target = SummaryOfProfiles();
    ProfileSummary profile = SummarizeProfile(h, target);
    profile.lateral = LateralMomentsOf(tallies.maps[s], target.backSurface);
    summary.species.push_back({s, model.species.Goto(s).SymbolText(), csv, profile});
  }
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - simulationStart_).count();
  std::cout << SummaryText(summary) << "\n" << std::flush;
  runSummary.simulations.push_back(summary);
  if (!outputFolder_.Rewrite(kSummaryFile, SummaryJson(runSummary))) {
    Fatal(kCannotWriteStatus, CannotWrite("Simulation::WriteSummary", outputFolder_.FilePath(kSummaryFile), errno));
  }
  if (plots.environment.available) {
    char name[300];
    std::snprintf(name, sizeof(name), "%s%02d", launch_.histogramName.c_str(), n);
    std::vector<FinalPlot::Curve> curves;
    for (const SpeciesSummary& sp : summary.species) {
      curves.push_back({"." + std::string(name) + "_" + (sp.species < 10 ? "0" : "") + std::to_string(sp.species),
                        sp.symbol, true});
    }
    DrawProfilesPicture(std::string(name) + ".png", curves);
  }
}

DepthBinning Simulation::ProfileBinning() const {
  return {.count = params().DepthBins, .widthAngstrom = params().DepthBinWidth};
}

SummaryTarget Simulation::SummaryOfProfiles() const {
  SummaryTarget target{.backSurface = model.geometry.BackSurface, .binning = ProfileBinning(), .levels = {}};
  for (double level : params().JunctionLevels) {
    if (level > 0.0) target.levels.push_back(level);
  }
  target.background = params().BackgroundDoping;
  return target;
}

bool Simulation::DrawProfilesPicture(const std::string& image, const std::vector<FinalPlot::Curve>& curves) {
  FinalPlot plot;
  plot.folder = outputFolder_.Path();
  plot.image = image;
  plot.title =
      TitleOf({launch_.ionName, launch_.energy * 1e-3, launch_.tilt, launch_.twist, launch_.dose});
  plot.curves = curves;
  for (const LayerRecord& layer : model.layers) {
    if (layer.XMin > 0.0) plot.interfacesNm.push_back(layer.XMin * 0.1);
  }
  std::string why;
  if (DrawFinalPlot(plots.environment, plot, &why)) return true;
  std::fprintf(stderr, "# Warning: Simulation::DrawProfilesPicture, %s/%s was not drawn: %s; the results are in the "
                       "files beside it\n", plot.folder.c_str(), image.c_str(), why.c_str());
  return false;
}

}  // namespace morvex
