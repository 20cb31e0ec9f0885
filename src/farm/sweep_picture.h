// The picture of a sweep's case: its final profiles with their bands and, for
// each species with a dual-Pearson fit, the fitted curve, so a table's nine
// numbers can be judged against the profile they came from.
#pragma once

#include <string>
#include <vector>

#include "core/json_value.h"

namespace morvex {

// A depth profile on its bins: centres (nm) and concentrations (cm^-3).
struct BinnedCurve {
  std::vector<double> depthNm;
  std::vector<double> concentration;
};

struct DualCurveRequest {
  const JsonValue& dualPearson;  // a species' "dual_pearson" of summary.json
  const BinnedCurve& profile;    // the profile it was fitted to
  double binWidthNm = 0.0;
};

// C(x) = D [(1 - f) P_head(x) + f P_tail(x)] at the profile's bin centres, D
// the dose in the profile, each Pearson normalised over the profile's depth
// range; empty without a fit, or with a component no Pearson IV takes.
BinnedCurve DualPearsonCurve(const DualCurveRequest& request);

struct CasePictureRequest {
  std::string outputFolder;  // the case's run output: its summary, profiles and final-profile files
  std::string title;
  std::vector<double> interfacesNm;
  std::string image;  // PNG name in the output folder
};

// Draws the case's picture; false, with the reason in `why`, when it cannot
// (no gnuplot with PNG, a profile not readable).
bool DrawCasePicture(const CasePictureRequest& request, const JsonValue& summary, std::string* why);

}  // namespace morvex
