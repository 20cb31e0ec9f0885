// Depth histogram of the stopped virtual ions of one projectile species: the
// concentration profile against depth and against the distance travelled,
// with statistical errors, Pearson IV moments, and the splitting thresholds
// that the master sends to its workers. Depths in angstrom inside, nm in the
// files; concentrations in atoms/cm^3; the dose in atoms/cm^2.
#pragma once

#include <iosfwd>
#include <string>

#include "core/exit_status.h"
#include "output/pearson_density.h"
#include "output/record_spool.h"

namespace morvex {

class OutputFolder;

constexpr int kMaxZones = 20;
// Bins of a profile; one more holds the records at exactly the largest value.
constexpr int kHistBins = 100;

// One stopped virtual ion.
struct IonRecord {
  double depth = 0.0;     // angstrom, negative when it left through the surface
  double weight = 0.0;    // real ions it stands for
  double distance = 0.0;  // angstrom: the path, or the depth again
};

struct Hist {
  double dose = 0.0;
  double realIons = 0.0;
  double maxDistance = 0.0;  // angstrom
  // On disk past a small buffer: the master's memory does not grow with the ions.
  RecordSpool<IonRecord> records;
  int rareEvent = 0;
  int zones = 0;
  double zoneDepth[kMaxZones] = {};  // angstrom, ascending
  double depthHist[kHistBins + 1] = {};
  double distanceHist[kHistBins + 1] = {};
  // The standard error of each depth bin: the square root of the sum of the
  // squared weights of its records, so that a lone heavy record among light
  // ones shows an error as large as itself; 1e10 for a bin without records.
  // The last bin holds its number of records.
  double errorHist[kHistBins + 1] = {};
  // The weight of the heaviest record in each depth bin (set by Build).
  double heaviestRecord[kHistBins + 1] = {};
  double maxDepth = 1.0;  // angstrom
  double minDepth = 0.0;  // angstrom
  double outside = 0.0;

  // Start of a simulation: zones for rareEvent decades, equally spaced
  // thresholds up to maxDepthLimit (angstrom), no records.
  void Initialize(int rareEvent, double maxDepthLimit, double dose);
  void Add(double depth, double weight, double distance);
  // Brings every histogram up to date with all the records. The result is
  // that of a pass over every record in arrival order; only the records
  // added since the last Build are binned, unless the largest depth or
  // distance grew and the bins with it, so the cost of an output point does
  // not grow with the run.
  void Build();
  // Thresholds at the depths beyond which half, a quarter, ... of the weight lies.
  void UpdateSplitDepths();

  // Appends the thresholds to "RE_Depths.NN".
  void SaveSplitDepths(const OutputFolder& folder, int index, int trajectories) const;
  // Writes ".<name>_NN", the depth profile scaled to done/requested of the
  // dose unless fullDose.
  void SaveHisto(const OutputFolder& folder, int index, const std::string& name, int fullDose,
                 unsigned int done, unsigned int requested) const;
  // Writes ".D_<name>_NN", the profile against the distance travelled.
  void SaveHistoR(const OutputFolder& folder, int index, const std::string& name) const;
  // Writes "PearsonIV_NN.dat": the four moments (angstrom) the summary
  // gives, then the Pearson IV and Gaussian profiles of the same moments, or
  // "# Cannot generate a Pearson IV" where the summary says none is admitted.
  void SavePearsonIV(const OutputFolder& folder, int index, const PearsonMoments& moments) const;
  void ShowIons(std::ostream& os, int index) const;

  int VirtualIons() const { return static_cast<int>(records.size()); }

 private:
  // The binning as of the last Build: how many records it holds, the ranges
  // it was made with (angstrom), and the records per depth bin.
  struct Binned {
    size_t records = 0;
    double depthScale = 0.0;
    double distanceScale = 0.0;
    double recordsPerBin[kHistBins + 1] = {};
    double squaredWeightsPerBin[kHistBins + 1] = {};
  };
  // The depth bin of a depth (angstrom) in the binning of the last Build; negative outside.
  int DepthBin(double depth) const;
  void BinDepths(size_t from);
  void BinDistances(size_t from);
  Binned binned_;
};

// One per species index 1..10; slot 0 stays empty.

}  // namespace morvex
