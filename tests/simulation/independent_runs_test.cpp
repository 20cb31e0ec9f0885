// Runs are independent: a run's whole state is its own, so a second run in the
// same process, or two runs stepped in turn, give what a run alone gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulation/ion_run_fixture.h"

namespace morvex::test {
namespace {

// Boron into an amorphous silicon cap over a crystal with different RS0 per
// layer, recoils followed, damage kept: every ion crosses the layer change,
// draws thermal displacements and adds damage that the next ion reads.
const std::string kTwoLayers =
    "Atom B 5 11.009 1480\nAtom Si 14 28.086 645\nABC 1 0 0\nFLAT 0 1 0\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\n"
    "Amorphous 2\nXMin 0\nXMax 40\nNextLayer\n"
    "XTal 2 6 0.00 0.00 0.00 15.0\nXTal 2 6 0.25 0.25 0.25 15.0\nXMin 40\n"
    "RS0 1.9 1.8 0.0\nENERGY 2000\nTha 7\nPhi 22\nNumberOfImplants 1000\nDose 1e14\nLevelOfSimulation 2\n";

constexpr unsigned int kIons = 6;

// What an ion leaves: the state, place, energy, weight and path of every record.
struct Record {
  int state;
  Vector abs;
  double energy, weight, path;
  bool operator==(const Record& o) const {
    return state == o.state && abs == o.abs && energy == o.energy && weight == o.weight && path == o.path;
  }
};

std::vector<Record> RecordsOf(const List<Atom>& batch) {
  std::vector<Record> r;
  for (const Atom& a : batch) r.push_back({a.State, a.Abs, a.Energy, a.Weight, a.Path});
  return r;
}

// Starts a run of the input (already written) with fixed seeds, quietly.
std::unique_ptr<Simulation> Started() {
  auto sim = std::make_unique<Simulation>();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  StartInProcess(*sim, "in.txt", 0, 1802, 9373);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  return sim;
}

// The records of the next ion of `sim`.
std::vector<Record> NextIon(Simulation& sim) {
  std::vector<Record> records;
  testing::internal::CaptureStdout();
  RunIonsInProcess(sim, 1, [&](const List<Atom>& batch) { records = RecordsOf(batch); });
  testing::internal::GetCapturedStdout();
  return records;
}

using IndependentRuns = IonRun;

TEST_F(IndependentRuns, ASecondRunAndTwoRunsInTurnRepeatARunAlone) {
  Start(kTwoLayers);  // the fixture's run makes the tables; its ions are not used
  std::vector<std::vector<Record>> alone;
  {
    auto first = Started();
    for (unsigned int i = 0; i < kIons; ++i) alone.push_back(NextIon(*first));
  }
  size_t records = 0;
  for (const auto& ion : alone) records += ion.size();
  ASSERT_GT(records, kIons);  // recoils were followed

  // Another run after the first has ended.
  auto again = Started();
  for (unsigned int i = 0; i < kIons; ++i) EXPECT_EQ(NextIon(*again), alone[i]) << "ion " << i;

  // Two runs alive at once, one ion each in turn.
  auto a = Started();
  auto b = Started();
  for (unsigned int i = 0; i < kIons; ++i) {
    EXPECT_EQ(NextIon(*a), alone[i]) << "run a, ion " << i;
    EXPECT_EQ(NextIon(*b), alone[i]) << "run b, ion " << i;
  }
}

}  // namespace
}  // namespace morvex::test
