#include "target/damage_profile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "output/output_folder.h"

namespace morvex {


namespace {

// Largest growth of a bin's amorphous fraction taken in one step of an event
// (all displacements surviving): smaller events, nearly all of them, are one
// step; a larger one cannot overshoot saturation or skip the annealing's
// response to its own damage.
constexpr double kMaxFractionStep = 0.02;
// Enough steps for the annealing of any event to follow its damage closely.
constexpr int kMaxEventSteps = 200;
// Data lines of a damage file.
constexpr int kDataLines = VarHst::kBins;

[[noreturn]] void BadDamageFile(const std::string& name, int line, const std::string& why) {
  std::ostringstream msg;
  msg << "# Error: DamageProfile::Begin, the previous damage file (" << name << ") " << why
      << " at line " << line
      << ": it must hold the range line and 100 lines of three numbers, as written in"
         " \"Amorph1D.dat\"; give such a file or no PreviousDamageFile.\n";
  Fatal(kCannotReadStatus, msg.str().c_str());
}

// Reads `count` numbers from a line; false when one is missing, not a
// number or not finite, or when something else follows them.
bool ParseNumbers(const std::string& text, double* out, int count) {
  const char* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    out[i] = v;
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  return *p == '\0';
}

}  // namespace

void DamageProfile::Begin(const DamageModel& model, bool freshTarget, const char* previousDamageFile) {
  const double displacement = model.displacementEnergy;
  const double amorphizationDensity = model.amorphDensity;
  // Both divide every event; a zero would fill the profile with NaN or infinity.
  if (!(displacement > 0.0)) {
    Fatal(kBadDamageParameterStatus,
          "# Error: DamageProfile::Begin, DisplacementEnergy must be positive (eV): the number of"
          " displaced atoms of an event is divided by it; set DisplacementEnergy, for example 15.\n");
  }
  if (!(amorphizationDensity > 0.0)) {
    Fatal(kBadDamageParameterStatus,
          "# Error: DamageProfile::Begin, AmorphizationDensity must be positive (atoms/cm^3): the"
          " amorphous fraction is the defect density divided by it; set AmorphizationDensity, for"
          " example 4.99e21.\n");
  }
  if (freshTarget) {
    defects = VarHst{};
    defects.Fill(0.0f);
  }
  if (binWidth > 0.0) defects.SetRange(0.0f, static_cast<float>(100.0 * binWidth));
  area = model.area;
  level = model.level;
  recombination = model.recombination;
  kinchinPease = model.kinchinPease;
  amorphDensity = model.amorphDensity;
  cutOffEnergy = model.cutOffEnergy;
  displacementEnergy = model.displacementEnergy;
  doseRate = model.doseRate;
  effectiveWeight = model.effectiveWeight;
  const AnnealingConstants input{cteB, cteC, cteD};
  for (int i = 0; i <= kMaxSpecies; ++i) {
    annealing[i] = WithInputConstants(DefaultAnnealing(model.cascadeZ[i]), input);
  }
  if (freshTarget) {
    carriedFraction.Fill(1.0f);
    carriedDefects.Fill(0.0f);
  }
  if (previousDamageFile != nullptr && previousDamageFile[0] != '\0') {
    std::string name(previousDamageFile);
    if (name.back() == ' ') name.pop_back();
    ReadPrevious(name.c_str());
  }
  // The additions follow the binning of the profile they belong to.
  added = defects;
  added.Fill(0.0f);
}

void DamageProfile::ReadPrevious(const char* name) {
  std::ifstream in(name);
  if (!in) {
    Fatal(kCannotReadStatus, Formatted("# I can't open (%s)\n", name));
  }
  std::cout << "# Reading (" << name << ")\n";
  std::string line;
  double range[3];
  if (!std::getline(in, line)) BadDamageFile(name, 1, "is empty");
  if (line.empty() || !ParseNumbers(line.substr(1), range, 3)) {
    BadDamageFile(name, 1, "has no range \"# min max width\"");
  }
  if (!(range[2] > 0.0)) BadDamageFile(name, 1, "has a bin width that is not positive");
  float values[kDataLines];
  for (int k = 0; k < kDataLines; ++k) {
    double v[3];
    if (!std::getline(in, line)) {
      BadDamageFile(name, k + 2, "ends after " + std::to_string(k) + " of 100 data lines");
    }
    if (!ParseNumbers(line, v, 3)) BadDamageFile(name, k + 2, "does not hold three numbers");
    values[k] = static_cast<float>(v[1]);
  }
  defects.mMin = static_cast<float>(range[0]);
  defects.mMax = static_cast<float>(range[1]);
  defects.mAncho = static_cast<float>(range[2]);
  for (int k = 0; k < kDataLines; ++k) defects.data[k] = values[k];
  for (VarHst* h : {&carriedFraction, &carriedDefects}) {
    h->mMin = defects.mMin;
    h->mMax = defects.mMax;
    h->mAncho = defects.mAncho;
  }
}

void DamageProfile::Add(const DamageEvent& event) {
  const int k = defects.Locate(event.depth);
  if (k >= 0) {
    if (added.mAncho != defects.mAncho) CommonBinning(defects, added);
    const double V = area * defects.mAncho;  // volume of one bin, cubic angstrom
    double E = event.energy;
    if (level == 1) {
      E = std::min(E, cutOffEnergy * V);
    } else if (event.kind == 'B') {
      E = displacementEnergy * event.weight;
    }
    const double N = E * kinchinPease / (2.0 * displacementEnergy);  // Kinchin-Pease
    displacedTotal += N;
    const AnnealingConstants& a =
        annealing[event.cascade >= 0 && event.cascade <= kMaxSpecies ? event.cascade : 0];
    // Growth of the fraction were every displacement to survive.
    const double growth = N / (V * amorphDensity);
    const float before = defects.data[k];
    double density = before;
    if (growth <= kMaxFractionStep) {
      // The float bin may round the saturated density a hair above it.
      const double f = std::min(density / amorphDensity, 1.0);
      const double s = SurvivingFraction(a, f, doseRate, event.temperature);
      recombination = s;
      const double dN = s * N * (1.0 - f);
      batchDefects += dN;
      density += dN / V;
    } else {
      // A large event in steps, each exact for its surviving fraction:
      // 1 - f falls as exp(-s x growth), so no step can pass saturation.
      const int steps = std::min(static_cast<int>(std::ceil(growth / kMaxFractionStep)), kMaxEventSteps);
      const double stepGrowth = growth / steps;
      double f = std::min(density / amorphDensity, 1.0);
      for (int i = 0; i < steps; ++i) {
        const double s = SurvivingFraction(a, f, doseRate, event.temperature);
        recombination = s;
        f = 1.0 - (1.0 - f) * std::exp(-s * stepGrowth);
      }
      batchDefects += (f * amorphDensity - density) * V;
      density = f * amorphDensity;
    }
    if (density > amorphDensity) density = amorphDensity;
    defects.data[k] = static_cast<float>(density);
    added.data[k] += defects.data[k] - before;
  }
  ++events;
}

void DamageProfile::Save(const OutputFolder& folder) const {
  std::ostringstream out;
  out << "# " << defects.mMin << " " << defects.mMax << " " << defects.mAncho << "\n";
  for (int k = 0; k < VarHst::kBins; ++k) {
    const float depthNm = static_cast<float>(k * defects.mAncho * 0.1);
    out << depthNm << " " << defects.data[k] << " " << defects.data[k] * 100.0 / amorphDensity
        << "\n";
  }
  out << "# Distance(nm) defects/A^3  percentage_of_amorphization\n";
  if (!folder.Rewrite("Amorph1D.dat", out.str())) {
    Fatal(kCannotWriteStatus, CannotWrite("DamageProfile::Save", folder.FilePath("Amorph1D.dat"), errno));
  }
}

std::optional<double> DamageProfile::AmorphousFraction(double depth) {
  const int k = defects.Locate(depth);
  if (k < 0) return std::nullopt;
  return std::min(defects.data[k] / amorphDensity, 1.0);
}

void DamageProfile::ReportBatch(const OutputFolder& folder) {
  char line[64];
  std::snprintf(line, sizeof(line), "%lf\n", batchDefects);
  if (!folder.Append("DDBC_1D.dat", line)) {
    Fatal(kCannotWriteStatus, CannotWrite("DamageProfile::ReportBatch", folder.FilePath("DDBC_1D.dat"), errno));
  }
  batchDefects = 0.0;
}

void DamageProfile::TakeAdditions(VarHst& out) {
  CommonBinning(defects, added);
  out = added;
  added.Fill(0.0f);
}

void DamageProfile::MergeAdditions(const VarHst& other) {
  VarHst more = other;
  CommonBinning(defects, more);
  CommonBinning(defects, added);
  for (int k = 0; k < VarHst::kBins; ++k) {
    double density = defects.data[k] + static_cast<double>(more.data[k]);
    if (density > amorphDensity) density = amorphDensity;
    defects.data[k] = static_cast<float>(density);
  }
}

}  // namespace morvex
