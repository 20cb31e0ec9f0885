// The worker's side of the farm protocol over the in-process loopback: the
// test plays the master, so the order of the worker's messages, the reset of
// its carried profiles, what it keeps of the master's replies, a stopped
// simulation followed by the next one, and its end with its master are
// checked without a daemon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "farm/farm.h"
#include "farm/loopback_transport.h"
#include "farm/messages.h"
#include "output/hist.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/damage_profile.h"

namespace morvex {
namespace {

using test::TempDir;

constexpr PeerId kMaster = LoopbackTransport::kMaster;

// Threshold entries beyond a histogram's zones: unused by the worker's
// splitting, but the master's always replace its own.
double UnusedThreshold(int species, int entry) { return 1e6 + 100.0 * species + entry; }

class ScriptedMaster : public LoopbackTransport::Players {
 public:
  void Delivered(PeerId peer, int tag, MemoryBuffer payload) override {
    EXPECT_EQ(peer, kMaster);
    tags_.push_back(tag);
    if (tag == TAG_RESULTS) {
      List<Atom> records;
      EXPECT_GE(UnpackResults(payload, records), 1);
      if (repliesSent_ > 0) {
        // The master's split depths of the last reply, every entry.
        for (int s = 1; s <= 10; ++s)
          for (int i = sim->tallies.hist[s].zones; i < kMaxZones; ++i) EXPECT_EQ(sim->tallies.hist[s].zoneDepth[i], UnusedThreshold(s, i));
      }
    } else if (tag == TAG_DAMAGE_BATCH) {
      DamageProfile carried;
      BatchIncrements added;
      UnpackDamageBatch(payload, carried, added);
    } else {
      ADD_FAILURE() << "unknown tag " << tag;
    }
    EXPECT_TRUE(payload.Exhausted()) << "tag " << tag;
  }

  void Waiting(LoopbackTransport& farm) override {
    switch (waits_++) {
      case 0:
        PackSeeds(farm.Post(kMaster, TAG_SEEDS), 1802, 9373, 0);
        break;
      case 1:
      case 4:
        ExpectCarriedProfilesReset();
        Reply(farm);
        break;
      case 2:
        // The worker waits for the replies of its second batch: the simulation ends
        // and the worker waits for the seeds of the next.
        farm.StopThisWorker();
        break;
      case 3:
        PackSeeds(farm.Post(kMaster, TAG_SEEDS), 77, 1234, 1);
        break;
      default:
        farm.End(kMaster);
        break;
    }
  }

  std::vector<int> tags_;
  const Simulation* sim = nullptr;  // the worker's run, whose tallies the replies copy

 private:
  // Sent, the worker starts its next ion with every bin of the carried
  // fraction at 1 and of the carried defects at 0.
  void ExpectCarriedProfilesReset() const {
    for (int k = 0; k < VarHst::kBins; ++k) {
      EXPECT_EQ(sim->tallies.damage.carriedFraction.data[k], 1.0f);
      EXPECT_EQ(sim->tallies.damage.carriedDefects.data[k], 0.0f);
    }
  }

  void Reply(LoopbackTransport& farm) {
    Hist thresholds[11];
    for (int s = 1; s <= 10; ++s) {
      thresholds[s].zones = sim->tallies.hist[s].zones;
      std::copy(sim->tallies.hist[s].zoneDepth, sim->tallies.hist[s].zoneDepth + kMaxZones, thresholds[s].zoneDepth);
      for (int i = sim->tallies.hist[s].zones; i < kMaxZones; ++i) thresholds[s].zoneDepth[i] = UnusedThreshold(s, i);
      thresholds[s].maxDepth = sim->tallies.hist[s].maxDepth;
      thresholds[s].minDepth = sim->tallies.hist[s].minDepth;
    }
    PackSplitDepths(farm.Post(kMaster, TAG_SPLIT_DEPTHS), thresholds);
    PackVarHst(farm.Post(kMaster, TAG_DAMAGE_PROFILE), sim->tallies.damage.defects);
    ++repliesSent_;
  }

  int waits_ = 0;
  int repliesSent_ = 0;
};

TEST(WorkerProtocol, BatchesRepliesStopNextSimulationAndEndWithTheMaster) {
  TempDir dir;
  const std::filesystem::path oldFolder = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  // The collision tables of the default input, cached with the farm tests';
  // a uniform density table of the default silicon layer.
  const std::string tables = std::filesystem::path(MORVEX_BINARY).parent_path().string() + "/farm-tables/";
  std::filesystem::create_directories(tables);
  std::filesystem::create_directory(dir.File("Tables"));
  dir.Write("Tables/EDT_Si", "uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n");
  setenv("TABLES3DDIR", tables.c_str(), 1);
  setenv("EDTDIR", dir.File("Tables/").c_str(), 1);
  dir.Write("in.txt", "NumberOfImplants 5\nNextSimulation\nNumberOfImplants 7\n");

  static Simulation sim;
  ScriptedMaster master;
  master.sim = &sim;
  LoopbackTransport farm(master, LoopbackTransport::WORKER);
  char program[] = "morvex";
  char input[] = "in.txt";
  char* argv[] = {program, input, nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunFarm(sim, 2, argv, farm, std::time(nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  std::filesystem::current_path(oldFolder);

  EXPECT_EQ(status, 0) << err;
  // Two batches of each simulation: each its results, then its damage.
  std::vector<int> expected;
  for (int batch = 0; batch < 4; ++batch) expected.insert(expected.end(), {TAG_RESULTS, TAG_DAMAGE_BATCH});
  EXPECT_EQ(master.tags_, expected);
  EXPECT_EQ(sim.launch().numberOfImplants, 7u);  // the second simulation's
  EXPECT_NE(err.find("# Worker w2: its master w1 has ended, so the worker ends too.\n"), std::string::npos) << err;
  EXPECT_TRUE(farm.Finished());
}

}  // namespace
}  // namespace morvex
