#include "output/profile_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "output/run_summary.h"
#include "support/test_support.h"

namespace morvex {
namespace {

using test::TempDir;

// A Gaussian of known moments sampled finely (angstrom), 0.9 of the weight,
// plus 0.06 back-scattered and 0.04 through the back surface at 1500.
constexpr double kRp = 600.0, kSigma = 100.0, kDose = 1e14, kBack = 1500.0;

void FillGaussian(Hist& h) {
  h.Initialize(0, 2000.0, kDose);
  const double step = 0.5;
  double sum = 0.0;
  for (double x = 0.0; x <= 1200.0; x += step) sum += std::exp(-0.5 * std::pow((x - kRp) / kSigma, 2));
  for (double x = 0.0; x <= 1200.0; x += step) {
    h.Add(x, 0.9 * std::exp(-0.5 * std::pow((x - kRp) / kSigma, 2)) / sum, x);
  }
  h.Add(-3.0, 0.06, 0.0);
  h.Add(1600.0, 0.02, 1600.0);
  h.Add(1590.0, 0.02, 1590.0);
  h.Build();
}

TEST(ProfileSummary, GaussianMomentsPeakDoseAndDepthsAgainstTheClosedForm) {
  Hist h;
  FillGaussian(h);
  const ProfileSummary s = SummarizeProfile(h, {.backSurface = kBack});
  EXPECT_NEAR(s.rpNm, kRp / 10, 1e-3);
  EXPECT_NEAR(s.drpNm, kSigma / 10, 1e-3);
  EXPECT_NEAR(s.skewness, 0.0, 1e-4);
  EXPECT_NEAR(s.kurtosis, 3.0, 1e-3);
  EXPECT_NEAR(s.backScatteredFraction, 0.06, 1e-12);
  EXPECT_NEAR(s.transmittedFraction, 0.04, 1e-12);
  EXPECT_NEAR(s.retainedDose, 0.9 * kDose, 1e-3 * kDose);
  // Peak of 0.9 of the dose spread as a Gaussian: 0.9 D / (sigma sqrt(2 pi)), sigma in cm.
  const double peak = 0.9 * kDose / (kSigma * 1e-8 * std::sqrt(2 * M_PI));
  EXPECT_NEAR(s.peakConcentration / peak, 1.0, 0.01);
  EXPECT_NEAR(s.peakDepthNm, kRp / 10, 1.0);  // the centre of a 1.6 nm bin
  // Where the Gaussian falls below C: Rp + sigma sqrt(2 ln(peak / C)). The
  // ions beyond the back surface (a full last bin) must not move it.
  const double levels[] = {1e16, 1e17};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(s.depthBelowNm[i].has_value()) << levels[i];
    EXPECT_NEAR(*s.depthBelowNm[i], (kRp + kSigma * std::sqrt(2 * std::log(peak / levels[i]))) / 10, 0.3)
        << levels[i];
  }
}

// The levels and bins the input asks for: each level's depth against the
// closed form, in the input's order, the background doping last and marked;
// the bins at the width or count asked for, the default those of the files.
TEST(ProfileSummary, DepthsAtTheLevelsAndBinsAsked) {
  Hist h;
  FillGaussian(h);
  const double peak = 0.9 * kDose / (kSigma * 1e-8 * std::sqrt(2 * M_PI));
  const auto closedFormNm = [&](double level) { return (kRp + kSigma * std::sqrt(2 * std::log(peak / level))) / 10; };
  struct Case {
    DepthBinning binning;
    double widthNm;
  };
  for (const Case& c : {Case{{.count = 100, .widthAngstrom = 0.0}, 1.6}, Case{{.count = 100, .widthAngstrom = 5.0}, 0.5},
                        Case{{.count = 400, .widthAngstrom = 0.0}, 0.4}}) {
    SCOPED_TRACE(c.widthNm);
    const ProfileSummary s = SummarizeProfile(
        h, {.backSurface = kBack, .binning = c.binning, .levels = {3e18, 1e18, 2e16}, .background = 5e17});
    EXPECT_NEAR(s.binWidthNm, c.widthNm, 1e-9);
    EXPECT_NEAR(s.peakConcentration / peak, 1.0, 0.02) << "the concentration scales with the bins";
    ASSERT_EQ(s.junctions.size(), 4u);
    const double levels[] = {3e18, 1e18, 2e16, 5e17};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.junctions[i].level, levels[i]);
      EXPECT_EQ(s.junctions[i].background, i == 3);
      ASSERT_TRUE(s.junctions[i].depthNm.has_value()) << levels[i];
      EXPECT_NEAR(*s.junctions[i].depthNm, closedFormNm(levels[i]), 0.2 * c.widthNm) << levels[i];
    }
    // The fixed 1e16 and 1e17 depths stay, whatever the levels.
    ASSERT_TRUE(s.depthBelowNm[0] && s.depthBelowNm[1]);
    EXPECT_NEAR(*s.depthBelowNm[1], closedFormNm(1e17), 0.2 * c.widthNm);
    // The CSV has the same bins; its rows integrate to what stayed in the target.
    const std::string csv = ProfileCsv(h, c.binning);
    const int rows = static_cast<int>(std::count(csv.begin(), csv.end(), '\n')) - 1;
    EXPECT_EQ(rows, static_cast<int>(std::ceil(1600.0 / (c.widthNm * 10) - 1e-9)));
  }
  // A width finer than the most bins allow (1600 Å in 0.001 Å) widens until
  // 1e5 bins reach the deepest ion, and every ion in the target stays in them.
  const BinnedProfile fine = BinProfile(h, {.count = 100, .widthAngstrom = 0.001});
  EXPECT_EQ(fine.Bins(), kMaxDepthBins);
  EXPECT_DOUBLE_EQ(fine.widthAngstrom, 1600.0 / kMaxDepthBins);
  double held = 0.0;
  for (double w : fine.weight) held += w;
  EXPECT_NEAR(held, 0.94, 1e-9) << "all but the back-scattered";
  const std::string text = [&] {
    SimulationSummary sim;
    sim.species.push_back({1, "B", "p.csv", SummarizeProfile(h, {.backSurface = kBack, .levels = {2.5e18}, .background = 5e17})});
    return SummaryText(sim);
  }();
  EXPECT_NE(text.find("    falls below 2.5e18 cm^-3 at "), std::string::npos) << text;
  EXPECT_NE(text.find(",\n    meets the background doping 5e17 cm^-3 at "), std::string::npos) << text;
}

// What splitting does to a tail: a body of full-weight ions to 50 nm, a tail
// of records weighing 1/512 at about 8e16 cm^-3 to 90 nm, and one ion of
// full weight alone at 100 nm (dose 1e15, bins of 1 nm). That ion sets both
// depths, and their bands reach back to where the tail alone puts them.
TEST(ProfileSummary, ADepthSetByOneHeavyRecordSaysSoAndCarriesItsBand) {
  auto profile = [](bool heavy) {
    Hist h;
    h.Initialize(3, 2000.0, 1e15);
    for (int k = 0; k < 50; ++k) {
      for (int i = 0; i < 20; ++i) h.Add(10.0 * k + 5.0, 1.0, 0.0);
    }
    for (int k = 50; k < 90; ++k) {
      for (int i = 0; i < 4; ++i) h.Add(10.0 * k + 5.0, 1.0 / 512, 0.0);
    }
    h.Add(1000.0, heavy ? 1.0 : 1.0 / 2048, 0.0);  // the deepest record: bins of 10 angstrom
    h.Build();
    return SummarizeProfile(h, {});
  };
  const ProfileSummary s = profile(true);
  for (int i = 0; i < 2; ++i) {
    const DepthUncertainty& u = s.depthBelowUncertainty[i];
    ASSERT_TRUE(s.depthBelowNm[i] && u.shallowNm && u.deepNm) << kJunctionLevels[i];
    EXPECT_NEAR(*s.depthBelowNm[i], 100.0, 1e-9) << kJunctionLevels[i];
    EXPECT_TRUE(u.setByOneRecord) << kJunctionLevels[i];
    EXPECT_GE(*u.deepNm, *s.depthBelowNm[i]) << kJunctionLevels[i];
  }
  // Within its errors the heavy bin may be empty: the 1e17 depth then lies at
  // the end of the body, the 1e16 depth at the end of the tail.
  EXPECT_NEAR(*s.depthBelowUncertainty[1].shallowNm, 50.0, 1.0);
  EXPECT_NEAR(*s.depthBelowUncertainty[0].shallowNm, 90.0, 1.0);

  // The tail alone (its deepest record below 1e16): four records in its last
  // bin, none of which sets the 1e16 depth.
  const ProfileSummary light = profile(false);
  ASSERT_TRUE(light.depthBelowNm[0]);
  EXPECT_NEAR(*light.depthBelowNm[0], 90.0, 1.0);
  EXPECT_FALSE(light.depthBelowUncertainty[0].setByOneRecord);
  EXPECT_LE(*light.depthBelowUncertainty[0].shallowNm, *light.depthBelowNm[0]);
  EXPECT_GE(*light.depthBelowUncertainty[0].deepNm, *light.depthBelowNm[0]);
}

TEST(ProfileSummary, AProfileBelowALevelHasNoDepthForIt) {
  Hist h;
  h.Initialize(0, 2000.0, 1e9);  // a dose so low that the peak stays under 1e16
  for (int k = 0; k < 50; ++k) h.Add(100.0 + 4.0 * k, 1.0, 0.0);
  h.Build();
  const ProfileSummary s = SummarizeProfile(h, {});
  EXPECT_LT(s.peakConcentration, 1e16);
  EXPECT_FALSE(s.depthBelowNm[0].has_value());
  EXPECT_FALSE(s.depthBelowNm[1].has_value());
}

TEST(ProfileSummary, EveryIonAtOneDepthIsNoPearsonIVWithAReason) {
  Hist h;
  h.Initialize(0, 2000.0, 1e14);
  for (int k = 0; k < 10; ++k) h.Add(300.0, 1.0, 300.0);
  h.Build();
  const ProfileSummary s = SummarizeProfile(h, {});
  EXPECT_NEAR(s.rpNm, 30.0, 1e-9);
  EXPECT_EQ(s.drpNm, 0.0);
  EXPECT_FALSE(s.pearson.admitted);
  EXPECT_NE(s.pearson.reason.find("straggle 0"), std::string::npos) << s.pearson.reason;
}

// The quadratic b0 + b1 x + b2 x^2 of the Pearson system has no real root
// exactly in the type IV region; its discriminant, up to a positive factor.
double PearsonDiscriminant(double skewness, double kurtosis) {
  const double g = skewness * skewness, b = kurtosis;
  const double A = 10 * b - 12 * g - 18;
  const double b0 = -(4 * b - 3 * g) / A, b1 = -skewness * (b + 3) / A, b2 = -(2 * b - 3 * g - 6) / A;
  return b1 * b1 - 4 * b0 * b2;
}

TEST(PearsonIV, TheBoundaryIsWhereThePearsonQuadraticLosesItsRoots) {
  for (double skewness : {0.0, 0.3, -0.8, 1.36551, 2.5, -4.0}) {
    const PearsonIVCheck at = CheckPearsonIV({1.0, skewness, 3.0});
    const double boundary = at.boundaryKurtosis;
    EXPECT_GE(PearsonDiscriminant(skewness, boundary * (1 - 1e-6)), 0.0) << skewness;
    EXPECT_LT(PearsonDiscriminant(skewness, boundary * (1 + 1e-6)), 0.0) << skewness;
    EXPECT_FALSE(CheckPearsonIV({1.0, skewness, boundary * (1 - 1e-6)}).admitted) << skewness;
    EXPECT_TRUE(CheckPearsonIV({1.0, skewness, boundary * (1 + 1e-6)}).admitted) << skewness;
  }
}

TEST(PearsonIV, SaysWhyThereIsNone) {
  struct Case {
    ShapeMoments moments;
    const char* words;
  } cases[] = {
      {{122.0, 1.36551, 5.86234}, "the kurtosis 5.862 lies below the type-IV boundary 6.8"},
      {{1.0, 0.0, 3.0}, "lies on the type-IV boundary 3 for the skewness 0"},
      {{1.0, 6.0, 80.0}, "beyond +-5.657"},
      {{0.0, 0.0, 0.0}, "straggle 0"},
      {{1.0, NAN, 3.0}, "not finite"},
  };
  for (const Case& c : cases) {
    const PearsonIVCheck check = CheckPearsonIV(c.moments);
    EXPECT_FALSE(check.admitted);
    EXPECT_NE(check.reason.find(c.words), std::string::npos) << check.reason;
  }
}

TEST(RunSummary, JsonAndCsvReadBackByAScript) {
  Hist h;
  FillGaussian(h);
  SimulationSummary sim;
  sim.number = 1;
  sim.implant = {"B", 15.0, 7.0, 22.0, kDose, 1000};
  sim.species.push_back({1, "B", ProfileCsvName(1, 1), SummarizeProfile(h, {.backSurface = kBack})});
  sim.seconds = 2.5;
  SimulationSummary empty = sim;
  empty.number = 2;
  Hist none;
  none.Initialize(0, 100.0, 1e9);
  for (double depth : {20.0, 1000.0, 2000.0}) none.Add(depth, 1.0, depth);  // 1e9 over 200 nm
  none.Build();
  empty.species[0].profile = SummarizeProfile(none, {});
  empty.target = {.start = TargetHistory::Start::DAMAGED, .priorDose = 1e14, .firstSimulation = 1, .lastSimulation = 1, .damageFile = ""};
  EXPECT_NE(SummaryText(sim).find("\n  target: undamaged\n"), std::string::npos) << SummaryText(sim);
  EXPECT_NE(SummaryText(empty).find("\n  target: damaged by 1e+14 cm^-2 of simulation 1 (it starts on the damage"),
            std::string::npos)
      << SummaryText(empty);
  const RunSummary run{"my \"odd\" input.in", {sim, empty}};

  TempDir dir;
  dir.Write("summary.json", SummaryJson(run));
  dir.Write(ProfileCsvName(1, 1), ProfileCsv(h));
  dir.Write("check.py", R"(import csv, json, math, sys
d = sys.argv[1]
s = json.load(open(d + "/summary.json"))
assert s["schema"] == "morvex-summary/1" and s["input"] == 'my "odd" input.in'
first, second = s["simulations"]
assert [first[k] for k in ("simulation", "ion", "energy_keV", "tilt_deg", "twist_deg", "dose_cm2", "ions_simulated")] == [1, "B", 15, 7, 22, 1e14, 1000]
assert (first["target_start"], first["prior_dose_cm2"], first["prior_simulations"]) == ("undamaged", 0, [])
assert (second["target_start"], second["prior_dose_cm2"], second["prior_simulations"]) == ("damaged", 1e14, [1, 1])
sp = first["species"][0]
keys = {"species", "symbol", "profile_csv", "real_ions", "virtual_ions", "rp_nm", "drp_nm", "skewness", "kurtosis",
        "lateral_straggle_nm", "lateral_kurtosis",
        "peak_concentration_cm3", "peak_depth_nm", "retained_dose_cm2", "backscattered_fraction",
        "transmitted_fraction", "depth_below_1e16_nm", "depth_below_1e17_nm", "pearson_iv",
        "depth_below_1e16_min_nm", "depth_below_1e16_max_nm", "depth_below_1e16_one_record",
        "depth_below_1e17_min_nm", "depth_below_1e17_max_nm", "depth_below_1e17_one_record", "bin_width_nm",
        "junctions", "dual_pearson"}
assert set(sp) == keys, set(sp) ^ keys
assert abs(sp["rp_nm"] - 60) < 1e-3 and sp["pearson_iv"]["admitted"] is False and sp["pearson_iv"]["reason"]
assert [j["level_cm3"] for j in sp["junctions"]] == [1e17, 1e16] and not any(j["background"] for j in sp["junctions"])
assert sp["junctions"][1]["depth_nm"] == sp["depth_below_1e16_nm"] and sp["junctions"][1]["min_nm"] == sp["depth_below_1e16_min_nm"]
assert abs(sp["bin_width_nm"] - 1.6) < 1e-9
dual = sp["dual_pearson"]
assert set(dual) == {"fitted", "head", "tail", "tail_dose_fraction", "rms_log10", "quality_bins", "within_0_1_decade", "reason"}
assert dual["fitted"] is False and dual["head"] is None and "statistical error below 10 %" in dual["reason"], dual
assert second["species"][0]["depth_below_1e16_nm"] is None
assert second["species"][0]["depth_below_1e16_one_record"] is None
for level in ("1e16", "1e17"):
    assert sp["depth_below_%s_min_nm" % level] <= sp["depth_below_%s_nm" % level] <= sp["depth_below_%s_max_nm" % level]
    assert sp["depth_below_%s_one_record" % level] in (True, False)
rows = list(csv.reader(open(d + "/" + sp["profile_csv"])))
assert rows[0] == ["depth_nm", "concentration_cm3", "lower", "upper"], rows[0]
rows = [[float(v) for v in r] for r in rows[1:]]
assert len(rows) == 100
assert all(0 <= lo <= c <= up for _, c, lo, up in rows)
depths = [r[0] for r in rows]
assert depths == sorted(depths)
peak = max(rows, key=lambda r: r[1])
assert abs(peak[1] - sp["peak_concentration_cm3"]) <= 1e-5 * peak[1] and abs(peak[0] - sp["peak_depth_nm"]) < 1e-3
# The profile integrates to every ion that is in it (all but the back-scattered): 0.94 of the dose.
width_cm = (depths[1] - depths[0]) * 1e-7
assert abs(sum(r[1] for r in rows) * width_cm / 0.94e14 - 1) < 1e-3
print("ok")
)");
  const std::string command = "python3 " + dir.File("check.py") + " " + dir.Path() + " 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), p)) out += buffer;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace morvex
