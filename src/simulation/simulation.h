// The central object of a process: the parameters of the run, the current
// implant, the ion being followed, the counters, the random generator, the
// collision engine, the current crystal and layer, and the results list.
#pragma once

#include <chrono>

#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "core/atom.h"
#include "core/list.h"
#include "core/ranmar.h"
#include "core/vector.h"
#include "engine/engine_physics.h"
#include "engine/scattering.h"
#include "engine/target.h"
#include "input/implant_record.h"
#include "output/final_plot.h"
#include "output/output_folder.h"
#include "output/plots.h"
#include "output/run_summary.h"
#include "physics/path_loss.h"
#include "physics/stopping.h"
#include "output/line_file.h"
#include "simulation/ion_line.h"
#include "simulation/parameters.h"
#include "simulation/split_pilot.h"
#include "simulation/tallies.h"
#include "target/crystal.h"
#include "target/layer_record.h"
#include "target/layers.h"
#include "physics/target_model.h"
#include "target/thermal.h"

namespace morvex {

class Input;

// The most ions a worker simulates before it sends them: a batch message of
// ions with their recoils must stay a modest buffer.
constexpr int kMaxIonsPerBatch = 100000;

class Simulation {
 public:
  Simulation();

  void SetDefaults();

  // Operations of the run sequence.
  void ReadInput(int argc, char** argv);
  // How a process sets up: a worker builds the tables it simulates with; the
  // master opens the plot windows, titled with the input file's name.
  struct SetupRole {
    bool buildTables = false;
    bool openPlots = false;
    const char* inputName = "";
  };
  void Setup(const SetupRole& role);
  void BeginSimulation(const ImplantRecord& entry, int index);
  // Ends the file of the per-ion lines (EndSimulation does); a write that
  // failed ends the run (301).
  void CloseIonLines();
  void RunBatch();
  // Merges the ion of the results list as one batch; returns the next batch number.
  unsigned int MergeBatch();
  // Merges the `count` ions of one batch message, the records of ion i in
  // ions[i], up to the number of implants; returns the next batch number.
  unsigned int MergeBatch(const List<Atom>* ions, int count);
  // The `count` ions of a batch simulated before the worker had the split
  // depths of the pilot: they teach the pilot and are dropped, from the
  // profiles, the counts and the running output alike.
  void MergePilotBatch(const List<Atom>* ions, int count);
  // The pilot that learns the split depths of this simulation (BeginSimulation).
  const SplitPilot& splitPilot() const { return splitPilot_; }
  void EndSimulation(int n);
  // Refuses, with its line, a gnuplot text of the input that would run a
  // program or read or write a file, unless the environment allows it: the
  // master's, the one process that plots.
  void CheckGnuplotTexts(const char* inputName) const;
  // Plots the final profiles of an earlier run; returns the exit status (0
  // when every plot was drawn).
  int PlotOnly();
  // Joins the profiles of split doses after the last simulation: the first
  // `simulated` simulations of the list ran in this run, which began at
  // `runStart`. False when an implant that ran could not be joined.
  bool JoinSplitting(int simulated, std::time_t runStart);

 private:
  // Steps of one ion (the batch loop).
  void LaunchIon();
  double DrawIonEnergy();
  void LaunchProjectiles(const Vector& cellPosition, const Vector& ionDirection, double ionEnergy);
  void SplitRareEvents();
  void DamageTurn();
  bool AbandonTooDeep();
  void FollowLayer();
  void AmorphousTurn();
  // Whether this step meets the random medium rather than the crystal.
  bool InRandomMedium() const;
  void SearchPartners();
  void CollideOrFly();
  void LimitSteps(const Atom& atStart, const Atom* headAtStart);
  // Turns the crystal at random about the moving atom, which keeps its place
  // relative to the nearest lattice atom (damage, amorphous and polycrystalline material).
  void TurnCrystalAtRandom(bool nearestBecomesCurrent);

  // Steps of the master's merge and end of a simulation.
  // Displacements (Kinchin-Pease) reported with a batch message and the
  // path (angstrom) of all its records.
  struct BatchDamage {
    double displaced = 0.0;
    double path = 0.0;
  };
  void AddRecordsOfIon(const List<Atom>& records, unsigned int b, const BatchDamage& damage);
  // Whether ion b ends with the periodic output.
  bool IsOutputPoint(unsigned int b) const;
  // Whether the output point b needs no files because a later output point
  // of the same batch message (which ends with ion lastOfBatch) replaces them.
  bool SupersededInBatch(unsigned int b, unsigned int lastOfBatch) const;
  void WritePeriodicOutput(unsigned int b);
  // One per-ion line into the simulation's file (opened by the first), and
  // on the standard output with PrintIonLines.
  void WriteIonLine(const std::string& line);

  void WriteCascadeStatistics();
  // The final profiles of the simulation as CSV, their summary on the
  // standard output and in the run's summary file.
  void WriteSummary(int n);
  // The bins and levels of the summary's profiles, as the input asks.
  DepthBinning ProfileBinning() const;
  SummaryTarget SummaryOfProfiles() const;
  // The picture "<image>" of the profile files `curves`, titled with the
  // current implant; a picture that cannot be drawn is reported, and the run goes on.
  bool DrawProfilesPicture(const std::string& image, const std::vector<FinalPlot::Curve>& curves);
  // The pictures of the joined profiles of the split doses this run joined.
  void DrawJoinedPictures(std::time_t runStart);
  // The profile plot of the profiles named `name`.
  void ShowProfiles(PlotWindow& window, const std::string& name, bool postscript);
  // Takes one simulation's implant values (projectiles, beam, dose, RS0):
  // when it begins, and in plot-only mode for its plots.
  void LoadImplant(const ImplantRecord& entry);
  // The atomic numbers whose annealing constants the implant's cascades use.
  void SetCascadeSpecies(DamageModel& damageModel) const;

 public:
  // Makes layer `index` (from 0) the current one: its record, its crystal,
  // the engine's cell, its RS0 and with it its stopping table.
  void EnterLayer(int index);

  // The implant of the current simulation, as the batch loop launches it and
  // the merge and the end of the simulation weigh and name it. LoadImplant
  // takes it from the simulation's record (plot-only mode too), and
  // BeginSimulation adds the beam, the window, pE and the weight; ReadInput
  // gives the temperature the set-up uses.
  struct ImplantLaunch {
    int projectiles[10] = {};  // species indices of the atoms of the ion, 0 ends
    int projectileCount = 0;
    // Each species of the ion once, in the order of the projectiles, with
    // its atoms per ion: BF2 is B 1 and F 2. Profiles, maps, summaries and
    // legends go by species, and a species' dose is the ion's dose times its
    // atoms per ion.
    int species[10] = {};
    int atomsPerIon[10] = {};
    int speciesCount = 0;
    // The ion as a formula of its species in the order given: "BF2", "B".
    std::string ionName;
    double energy = 0;          // eV
    double tilt = 0;            // degree
    double twist = 0;           // degree
    double divergence = 0;      // degree
    int millerDirection = 0;    // the beam is the DIR of the implant, not a tilt and twist
    Vector beamDirection;       // crystal frame
    double windowA = 0;         // angstrom, along Z of the entry window
    double windowB = 0;         // angstrom, along Y
    double dose = 0;            // ions per square centimetre
    unsigned int numberOfImplants = 0;
    double effectiveWeight = 0;  // real ions per simulated ion
    double temperature = 0;      // K
    int rareEvent = 0;           // decades of rare-event splitting
    double pE = 0;               // the input's pE, or 0 in a simulation without zones
    double rs0Values[kMaxLayers] = {};  // bohr, per layer
    std::string histogramName;  // the simulation's HSTFile[
    TargetHistory history;      // what the target holds when it begins
  };

  // The ion being followed, written by the steps of the batch loop: the atom
  // of the current step, the atoms still moving, and what the last partner
  // search found, which the next step reads, the first of the next ion too.
  struct IonState {
    // Where the ion starts, angstrom: POS (Setup), or drawn in the window
    // at each launch when Randomize is on.
    Vector launchPoint;
    Atom atom;               // the head of the moving list, as the step changes it
    int currentSpecies = 0;  // the species of that atom
    // Atoms of the ion still moving, the next one to step first.
    List<Atom> moving;
    // The displaced lattice atoms within 3 angstrom of the atom (absolute
    // positions), from the last partner search; the physics reads them.
    List<Vector> nearAtoms;
    double partnerB2 = 0;    // square angstrom, smallest squared impact parameter of the last search
    int collisionFound = 0;  // partners the last search found
    int rotated = 0;         // a damage turn has turned the crystal
    // The step's damage draw found the crystal amorphous here (random medium only).
    bool inAmorphizedCrystal = false;
    // What the path loss of the step reads: the random medium's densities in amorphous matter.
    StepMedium medium;
    // What the last search in the random medium drew, for the next one of the same atom.
    MediumMemory mediumMemory;
  };

  // The counts and sums of a simulation. The merge adds each ion's records,
  // the ion steps count the crystal turns and the steps; BeginSimulation sets
  // them back, all but the step counts.
  struct RunCounters {
    unsigned int batchNumber = 0;  // the next ion to merge, from 1
    int rotationCount = 0;         // random turns of the crystal
    int totalIterations = 0;       // collisions of the merged ions
    int totalRecords = 0;          // records merged
    long double totalPath = 0;     // angstrom, of the merged ions
    double largestLateral = 0;     // angstrom, farthest a merged record went from the beam line
    // Collision and free-flight steps taken in this process, for benchmarks.
    struct StepCounts {
      unsigned long long collisions = 0;
      unsigned long long flights = 0;
    } stepCounts;
  };

  // The keyword values, read-only once the run is set up.
  const Parameters& params() const { return parameters_; }
  // The records, written only by the steps named with them.
  const ImplantLaunch& launch() const { return launch_; }
  const IonState& ion() const { return ion_; }
  const RunCounters& counters() const { return counters_; }
  // The stopping of the current layer: its index and RS0 (EnterLayer, LoadImplant).
  const LayerStopping& stopping() const { return stopping_; }
  // Where the files of the simulations go (Setup, or plot-only mode).
  const OutputFolder& outputFolder() const { return outputFolder_; }

  // The target model: species, layers, crystals, frame and tables.
  TargetModel model;
  // The histograms, maps, damage profile and running means of the simulation.
  Tallies tallies;
  // The simulations of the input, in order.
  List<ImplantRecord> simulations;
  char outputDirectory[300] = {};  // "D" and the input file's base name (ReadInput)
  // Every draw of the ion loop, and the seeds the master draws for its workers.
  RanmarState random;
  Scattering scattering;  // the nuclear scattering tables
  Target engine;          // partners, collisions and free flights of a step
  // The current layer's record; while the input is read, the layer being described.
  LayerRecord layer;
  // The finished records of the last ion: the batch a worker sends.
  List<Atom> results;

 private:
  // Before the physics, which holds the near atoms and the stopping.
  IonState ion_;
  // The current layer's crystal, which damage, amorphous and grain turns turn about the ion.
  Crystal crystal_;
  // The current layer's matter without a cell, and the one-electron radii
  // (bohr) of its paths' points, none without a density table (EnterLayer).
  const RandomMedium* medium_ = nullptr;
  std::array<double, kPathLossPoints> mediumRadii_{};
  bool hasMediumRadii_ = false;
  double mediumDensity_ = 0.0;  // electrons per A^3, the mean of those points
  LayerStopping stopping_;
  ThermalTable thermal_;  // thermal amplitudes at the simulation's temperature (the partner search)

 public:
  // The physics of a step, which reads the stopping and the near atoms.
  TablePhysics physics{model.friction, stopping_, ion_.nearAtoms, ion_.medium};
  // The plot windows and the pictures of the final profiles (the master's).
  Plots plots;
  // The summaries of the simulations of this run so far (the master's).
  RunSummary runSummary;

 private:
  friend void RegisterKeywords(Input& in, Simulation& s, ImplantRecord& implant);
  Parameters parameters_;
  ImplantLaunch launch_;
  RunCounters counters_;
  SplitPilot splitPilot_;
  OutputFolder outputFolder_;
  // Free-flight steps after which an atom is abandoned (LimitSteps).
  int secondIterationLimit_ = 0;
  int pause_ = 0;  // PAUSE, then what the user answers at the end of a simulation
  // The ion lines: fixed with 4 decimals until the cascade statistics turn them general.
  IonLineNotation ionLineNotation_ = IonLineNotation::FIXED4;
  LineFile ionLines_;         // the per-ion lines of the simulation under way
  int simulationNumber_ = 0;  // from 1, of the simulation under way
  std::chrono::steady_clock::time_point simulationStart_;  // for the summary's seconds
  // Where the input gave each gnuplot text (ReadInput), 0 when it did not.
  std::map<std::string, int> keywordLines_;
};

// Set by the signal handler (SIGINT, SIGTERM): process-wide, as signals are.
extern volatile int gInterrupted;

// The beam direction of a tilt and a twist (degrees) in the crystal frame:
// tilt from the depth axis X, twist from Z towards Y.
Vector BeamFromAngles(const CrystalFrame& frame, double thaDegrees, double phiDegrees);

}  // namespace morvex
