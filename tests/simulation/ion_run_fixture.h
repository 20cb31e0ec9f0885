// Whole ions of a small input in the test's own process (worker and master
// at once), in a fresh folder, with the tables cached in one folder of the
// build shared by these tests. Each test runs in a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/crystal_frame.h"
#include "simulation/in_process_run.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace morvex::test {

// Boron (1), silicon (2) and arsenic (3); a (100) silicon crystal.
inline const char* kSiliconTarget =
    "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nAtom As 33 74.92 285\n"
    "LatticeParameter 5.431 5.431 5.431\nAngles 90 90 90\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"
    "ABC 1 0 0\nFLAT 0 1 0\n";

class IonRun : public testing::Test {
 public:
  void SetUp() override {
    oldFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    const std::filesystem::path tables =
        std::filesystem::path(MORVEX_BINARY).parent_path() / "ion-tables";
    std::filesystem::create_directories(tables);
    // The shipped radial densities next to the cached tables.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MORVEX_SOURCE_DIR) + "/Tables")) {
      if (entry.path().extension() != ".den") continue;
      const auto target = tables / entry.path().filename();
      if (!std::filesystem::exists(target)) {
        std::error_code ec;
        std::filesystem::copy_file(entry.path(), target, ec);
      }
    }
    const std::string prefix = tables.string() + "/";
    setenv("TABLES3DDIR", prefix.c_str(), 1);
    setenv("EDTDIR", prefix.c_str(), 1);
  }
  void TearDown() override { std::filesystem::current_path(oldFolder_); }

  // Starts simulation `index` of `input` with fixed seeds; the report and the
  // messages of the table makers are not shown.
  void Start(const std::string& input, int index = 0, int seed1 = 1802, int seed2 = 9373) {
    dir_.Write("in.txt", input);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    StartInProcess(*sim, "in.txt", index, seed1, seed2);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }

  // Runs ions and gives each batch to `inspect`; returns what was printed.
  std::string Run(unsigned int ions, const std::function<void(const List<Atom>&)>& inspect = nullptr) {
    testing::internal::CaptureStdout();
    RunIonsInProcess(*sim, ions, inspect);
    return testing::internal::GetCapturedStdout();
  }

  // Every finished record of `ions` ions.
  std::vector<Atom> Records(unsigned int ions) {
    std::vector<Atom> all;
    Run(ions, [&](const List<Atom>& batch) {
      for (const Atom& a : batch) all.push_back(a);
    });
    return all;
  }

  std::vector<Atom> AllRecords(unsigned int ions) { return Records(ions); }

  double Depth(const Atom& a) const { return DepthOf(sim->model.frame, a.Abs); }
  static bool IsIon(const Atom& a) { return a.State >= BACK_SCATTERED && a.State <= ION_NOT_FOLLOWED; }

  TempDir dir_;
  std::unique_ptr<Simulation> sim = std::make_unique<Simulation>();

 private:
  std::filesystem::path oldFolder_;
};

// Mean and standard error of a sample.
struct Sample {
  double n = 0, sum = 0, sum2 = 0;
  void Add(double x) {
    n += 1;
    sum += x;
    sum2 += x * x;
  }
  double Mean() const { return sum / n; }
  double Sd() const { return std::sqrt(std::max(0.0, sum2 / n - Mean() * Mean())); }
  double StandardError() const { return Sd() / std::sqrt(n); }
};

}  // namespace morvex::test
