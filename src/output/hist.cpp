#include "output/hist.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/number_format.h"
#include "output/output_folder.h"
#include "output/pearson_iv.h"

namespace morvex {


namespace {

// Each split halves the weight: log2(10) splits per decade.
constexpr double kSplitsPerDecade = 3.321928095;
// A bin without records gets this error: far outside any profile.
constexpr double kNoRecordError = 10000000000.0;
// Angstrom to centimetre, and to nanometre.
constexpr double kAngstromPerCm = 100000000.0;
constexpr double kNmPerAngstrom = 0.1;
constexpr double kInverseSqrt2Pi = 0.39894228037538715;

std::string TwoDigits(int index) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%02d", index);
  return buffer;
}

// Concentration per unit of weight in a bin of width range/100 angstrom; 0
// while there is nothing to scale (no record, or every record at 0).
double ConcentrationFactor(double dose, double realIons, double range) {
  const double denominator = realIons * range;
  return denominator != 0.0 ? 100.0 * kAngstromPerCm * dose / denominator : 0.0;
}

}  // namespace

void Hist::Initialize(int rareEventDecades, double maxDepthLimit, double doseIn) {
  dose = doseIn;
  rareEvent = rareEventDecades;
  if (rareEvent < 0) Fatal(kSplittingZonesStatus, "# Error: Hist::Initialize, RareEvent < 0\n");
  // Compared before the conversion: a huge RareEvent would not fit an int.
  const double splits = rareEvent * kSplitsPerDecade;
  if (splits >= kMaxZones + 1) {
    Fatal(kSplittingZonesStatus, "# Error: Hist::Initialize, Max number of orders of magnitude reached\n");
  }
  zones = static_cast<int>(splits);
  for (int i = 0; i < zones; ++i) zoneDepth[i] = (i + 1) * maxDepthLimit / zones;
  maxDepth = 1.0;
  minDepth = 0.0;
  realIons = 0.0;
  maxDistance = 0.0;
  outside = 0.0;
  for (int k = 0; k <= kHistBins; ++k) depthHist[k] = distanceHist[k] = errorHist[k] = heaviestRecord[k] = 0.0;
  records.clear();
  binned_ = Binned{};
}

void Hist::Add(double depth, double weight, double distance) { records.push_back({depth, weight, distance}); }

void Hist::Build() {
  // Without a record the ranges keep their starting values, so nothing
  // divides by zero and the workers split as before.
  if (records.empty()) {
    for (int k = 0; k <= kHistBins; ++k) depthHist[k] = distanceHist[k] = errorHist[k] = heaviestRecord[k] = 0.0;
    outside = 0.0;
    realIons = 0.0;
    return;
  }
  const size_t from = binned_.records;
  if (from == 0) {
    maxDepth = 0.0;
    minDepth = 10000000000.0;
    maxDistance = 0.0;
  }
  records.ForEach(from, [this](const IonRecord& r) {
    if (r.depth > maxDepth) maxDepth = r.depth;
    if (r.depth < minDepth) minDepth = r.depth;
    if (r.distance > maxDistance) maxDistance = r.distance;
  });
  // Records all at depth (or distance) 0 fall into the first bin.
  const double depthScale = maxDepth > 0.0 ? maxDepth : 1.0;
  const double distanceScale = maxDistance > 0.0 ? maxDistance : 1.0;
  // New ranges mean new bins for every record; otherwise the sums go on in
  // arrival order, so they are the same numbers as those of a whole pass.
  // (Whether a record is in the distance bins depends on its depth bin.)
  const bool newDepthBins = from == 0 || depthScale != binned_.depthScale;
  const bool newDistanceBins = newDepthBins || distanceScale != binned_.distanceScale;
  binned_.depthScale = depthScale;
  binned_.distanceScale = distanceScale;
  BinDepths(newDepthBins ? 0 : from);
  BinDistances(newDistanceBins ? 0 : from);
  binned_.records = records.size();
  // Each record is a draw of its own weight: the variance of a bin's sum is
  // the sum of the squared weights, which for equal weights w and n records
  // is the familiar w sqrt(n).
  for (int k = 0; k < kHistBins; ++k) {
    errorHist[k] = binned_.recordsPerBin[k] != 0.0 ? std::sqrt(binned_.squaredWeightsPerBin[k]) : kNoRecordError;
  }
  errorHist[kHistBins] = binned_.recordsPerBin[kHistBins];
}

int Hist::DepthBin(double depth) const {
  // The deepest record closes the last bin instead of falling into a bin
  // beyond the profile, where its weight would be lost from the files.
  return std::min(static_cast<int>(std::floor(kHistBins * depth / binned_.depthScale)), kHistBins - 1);
}

void Hist::BinDepths(size_t from) {
  if (from == 0) {
    for (int k = 0; k <= kHistBins; ++k) {
      depthHist[k] = binned_.recordsPerBin[k] = binned_.squaredWeightsPerBin[k] = heaviestRecord[k] = 0.0;
    }
    outside = 0.0;
    realIons = 0.0;
  }
  records.ForEach(from, [this](const IonRecord& r) {
    const int k = DepthBin(r.depth);
    if (k < 0) {
      outside += r.weight;
    } else {
      depthHist[k] += r.weight;
      binned_.recordsPerBin[k] += 1.0;
      binned_.squaredWeightsPerBin[k] += r.weight * r.weight;
      heaviestRecord[k] = std::max(heaviestRecord[k], r.weight);
    }
    realIons += r.weight;
  });
}

void Hist::BinDistances(size_t from) {
  if (from == 0) {
    for (int k = 0; k <= kHistBins; ++k) distanceHist[k] = 0.0;
  }
  records.ForEach(from, [this](const IonRecord& r) {
    // Particles that left through the surface are in no distance bin.
    if (DepthBin(r.depth) < 0) return;
    int j = std::min(static_cast<int>(kHistBins * r.distance / binned_.distanceScale), kHistBins - 1);
    if (j < 0) j = 0;  // a distance is never negative; a depth used as one may be
    distanceHist[j] += r.weight;
  });
}

void Hist::UpdateSplitDepths() {
  for (int i = 0; i < zones; ++i) {
    const double target = (1.0 - std::pow(0.5, i + 1)) * realIons;
    double sum = 0.0;
    int j = kHistBins;
    for (int k = 0; k < kHistBins; ++k) {
      sum += distanceHist[k];
      if (sum > target) {
        j = k;
        break;
      }
    }
    // One bin short of the halving point; never in front of the surface.
    zoneDepth[i] = j > 0 ? (j - 1) * maxDistance * 0.01 : 0.0;
  }
}

void Hist::SaveSplitDepths(const OutputFolder& folder, int index, int trajectories) const {
  const std::string name = "RE_Depths." + TwoDigits(index);
  std::string line;
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%d\t", trajectories);
  line += buffer;
  for (int i = 0; i < zones; ++i) {
    std::snprintf(buffer, sizeof(buffer), "%g\t", zoneDepth[i] * kNmPerAngstrom);
    line += buffer;
  }
  line += "\n";
  if (!folder.Append(name, line)) {
    Fatal(kCannotWriteStatus, CannotWrite("Hist::SaveSplitDepths", folder.FilePath(name), errno));
  }
}

void Hist::SaveHisto(const OutputFolder& folder, int index, const std::string& name, int fullDose,
                     unsigned int done, unsigned int requested) const {
  double factor = ConcentrationFactor(dose, realIons, maxDepth);
  if (fullDose == 0 && requested != 0) factor *= static_cast<double>(done) / requested;
  // Numbers as a stream writes them by default ("%g"), written at every output point.
  std::string out = "# ";
  AppendUnsigned(out, done);
  out += ' ';
  AppendGeneral(out, realIons, 6);
  out += ' ';
  AppendUnsigned(out, records.size());
  out += ' ';
  AppendGeneral(out, factor * outside, 6);
  out += '\n';
  for (int k = 0; k < kHistBins; ++k) {
    AppendGeneral(out, k * maxDepth * 0.01 * kNmPerAngstrom, 6);
    out += ' ';
    AppendGeneral(out, factor * depthHist[k], 6);
    out += ' ';
    AppendGeneral(out, (depthHist[k] - errorHist[k]) * factor, 6);
    out += ' ';
    AppendGeneral(out, (depthHist[k] + errorHist[k]) * factor, 6);
    out += '\n';
  }
  const std::string file = "." + name + "_" + TwoDigits(index);
  if (!folder.Rewrite(file, out)) {
    Fatal(kCannotWriteStatus, CannotWrite("SaveHisto", folder.FilePath(file), errno));
  }
}

void Hist::SaveHistoR(const OutputFolder& folder, int index, const std::string& name) const {
  const double factor = ConcentrationFactor(dose, realIons, maxDistance);
  std::string out = "#  Real ions = NumberOfImplants*EffectiveWeigth, Virtual ions\n# ";
  AppendGeneral(out, realIons, 6);
  out += ' ';
  AppendUnsigned(out, records.size());
  out += "\n#  Distance_travelled(nm), Conc. (at/cm^3\n";
  for (int k = 0; k < kHistBins; ++k) {
    AppendGeneral(out, k * maxDistance * 0.01 * kNmPerAngstrom, 6);
    out += ' ';
    AppendGeneral(out, factor * distanceHist[k], 6);
    out += '\n';
  }
  const std::string file = ".D_" + name + "_" + TwoDigits(index);
  if (!folder.Rewrite(file, out)) {
    Fatal(kCannotWriteStatus, CannotWrite("SaveHistoR", folder.FilePath(file), errno));
  }
}

void Hist::SavePearsonIV(const OutputFolder& folder, int index, const PearsonMoments& moments) const {
  // The moments of the summary, so that the file and the summary give one verdict.
  const double m1 = moments.mean;
  const double sigma = moments.straggle;
  const double mu2 = sigma * sigma;
  const double gamma = moments.skewness;
  const double beta = moments.kurtosis;

  std::ostringstream out;
  out << "#  Pearson IV moments:\n";
  out << "# Mean range m1 = " << m1 << "\n";
  out << "# Straggle   m2 = " << sigma << "\n";
  out << "# Skewness   m3 = " << gamma << "\n";
  out << "# Kurtosis   m4 = " << beta << "\n";

  const double A = 10.0 * beta - 12.0 * gamma * gamma - 18.0;
  const double b0 = -sigma * sigma * (4.0 * beta - 3.0 * gamma * gamma) / A;
  const double b1 = -gamma * sigma * (beta + 3.0) / A;
  const double b2 = -(2.0 * beta - 3.0 * gamma * gamma - 6.0) / A;
  if (!CheckPearsonIV({sigma, gamma, beta}).admitted || !(b1 * b1 - 4.0 * b0 * b2 < 0.0)) {
    out << "# Cannot generate a Pearson IV\n";
  } else {
    const double Q = std::sqrt(4.0 * b0 * b2 - b1 * b1);
    const double nu = b1 / b2 + 2.0 * b1;
    const double step = maxDepth * 0.01;
    auto pearson = [&](double x) {
      const double d = x - m1;
      return std::exp(std::log(std::fabs(b0 + b1 * d + b2 * d * d) / (m1 * m1)) / (2.0 * b2) -
                      (nu / Q) * std::atan2(2.0 * b2 * d + b1, Q));
    };
    auto gauss = [&](double x) {
      const double d = x - m1;
      return std::exp(-0.5 * d * d / mu2) * kInverseSqrt2Pi / sigma;
    };
    double SP = 0.0, SG = 0.0;
    for (double x = 0.0; x < maxDepth; x += step) {
      SP += pearson(x) * step * 1e-8;
      SG += gauss(x) * step * 1e-8;
    }
    for (double x = 0.0; x < maxDepth; x += step) {
      out << x * kNmPerAngstrom << " " << dose * gauss(x) / SG << " " << dose * pearson(x) / SP << "\n";
    }
  }
  const std::string file = "PearsonIV_" + TwoDigits(index) + ".dat";
  if (!folder.Rewrite(file, out.str())) {
    Fatal(kCannotWriteStatus, CannotWrite("SavePearsonIV", folder.FilePath(file), errno));
  }
}

void Hist::ShowIons(std::ostream& os, int index) const {
  os << "\nProjectile " << index << ",\tReal ions = " << realIons << ",\tVirtual ions = " << records.size() << "\n";
}

}  // namespace morvex
