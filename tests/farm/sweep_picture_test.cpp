#include "farm/sweep_picture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvex {
namespace {

// A fit of head and tail on 2 nm bins to 400 nm: the curve holds the profile's
// dose (the units of depth, density and concentration agree) and peaks near
// the head's range.
TEST(DualPearsonCurve, HoldsTheProfileDoseAndPeaksAtTheHead) {
  BinnedCurve profile;
  for (int i = 0; i < 200; ++i) {
    profile.depthNm.push_back(1.0 + 2.0 * i);
    profile.concentration.push_back(i < 50 ? 1e19 : 0.0);  // 1e19 cm^-3 over 100 nm: 1e14 cm^-2
  }
  const JsonValue dual = JsonValue::Parse(R"({ "fitted": true,
      "head": { "rp_nm": 50, "drp_nm": 20, "skewness": 0.5, "kurtosis": 4 },
      "tail": { "rp_nm": 150, "drp_nm": 40, "skewness": 0, "kurtosis": 3.5 },
      "tail_dose_fraction": 0.1 })");
  const BinnedCurve fit = DualPearsonCurve({.dualPearson = dual, .profile = profile, .binWidthNm = 2.0});
  ASSERT_EQ(fit.depthNm.size(), profile.depthNm.size());
  double dose = 0.0, tailDose = 0.0;
  size_t peak = 0;
  for (size_t i = 0; i < fit.depthNm.size(); ++i) {
    dose += fit.concentration[i] * 2e-7;
    if (fit.depthNm[i] > 120.0) tailDose += fit.concentration[i] * 2e-7;
    if (fit.concentration[i] > fit.concentration[peak]) peak = i;
  }
  EXPECT_NEAR(dose, 1e14, 1e12);
  EXPECT_GT(tailDose, 0.05e14);  // most of the tail's tenth lies beyond 120 nm
  EXPECT_LT(tailDose, 0.15e14);
  EXPECT_NEAR(fit.depthNm[peak], 45.0, 10.0);
}

TEST(DualPearsonCurve, NoCurveWithoutAFitOrWithMomentsNoPearsonIVTakes) {
  BinnedCurve profile{.depthNm = {1, 3, 5}, .concentration = {1e18, 1e18, 1e18}};
  for (const char* json : {R"({ "fitted": false, "head": null, "tail": null })",
                           R"({ "fitted": true, "head": { "rp_nm": 50, "drp_nm": 20, "skewness": 0, "kurtosis": 2 },
                                "tail": { "rp_nm": 50, "drp_nm": 20, "skewness": 0, "kurtosis": 4 },
                                "tail_dose_fraction": 0.5 })"}) {
    SCOPED_TRACE(json);
    EXPECT_TRUE(DualPearsonCurve({.dualPearson = JsonValue::Parse(json), .profile = profile, .binWidthNm = 2.0})
                    .depthNm.empty());
  }
}

}  // namespace
}  // namespace morvex
