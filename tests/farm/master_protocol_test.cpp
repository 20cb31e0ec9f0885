// The master's side of the farm protocol over the in-process loopback: the
// test plays the workers with scripted messages, so seeds, results, damage
// batches, split depths, a lost worker's replacement, stale messages and the
// stops at the end are checked message by message without a daemon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/crystal_frame.h"
#include "farm/farm.h"
#include "farm/loopback_transport.h"
#include "farm/messages.h"
#include "output/hist.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/damage_profile.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// Depth (angstrom) of the ions that must never be merged: the one of a
// worker lost halfway through its batch and the stale one of a stopped worker.
constexpr double kLostDepth = 3000.0;
constexpr double kMergedDepth = 200.0;

struct Reply {
  PeerId worker;
  int tag;
};

struct SeedMessage {
  PeerId worker;
  int index;  // of the simulation

  bool operator==(const SeedMessage&) const = default;
};

struct PlayedWorker {
  std::string host;
  int seedMessages = 0;
  int seed1 = -1, seed2 = -1, index = -1;
  int expectedSeed1 = -2, expectedSeed2 = -2;
  bool busy = false;     // a batch sent, its two replies not all back
  bool gone = false;     // ended or stopped
  bool stopped = false;
};

// The workers of the run: each answers seeds with whole batches of one ion;
// the script in Waiting adds an interleaved batch, a worker lost halfway
// through its batch and a stale message of a stopped worker.
class ScriptedWorkers : public LoopbackTransport::Players {
 public:
  // `scripted`: the interleaved batch, the lost worker and the stale message
  // of the first run below; otherwise only whole batches, in turn.
  ScriptedWorkers(Simulation& sim, bool scripted) : sim_(sim), scripted_(scripted) {}

  int Starting(const std::string& host, int count) override {
    // The master's generator as it is before it draws these workers' seeds.
    seedsFrom_ = sim_.random;
    return host == "nohost" ? 0 : count;
  }
  void Started(const std::string& host, const std::vector<PeerId>& ids) override {
    for (PeerId id : ids) {
      PlayedWorker& w = workers_[id];
      w.host = host;
      w.expectedSeed1 = static_cast<int>(30000.0 * Uniform(seedsFrom_));
      w.expectedSeed2 = static_cast<int>(30000.0 * Uniform(seedsFrom_));
      order_.push_back(id);
    }
  }
  void Delivered(PeerId id, int tag, MemoryBuffer payload) override {
    if (workers_.count(id) == 0) order_.push_back(id);  // a worker of a fixed world
    PlayedWorker& w = workers_[id];
    if (tag == TAG_SEEDS) w.gone = w.stopped = w.busy = false;  // a fixed world's worker begins anew
    EXPECT_FALSE(w.gone) << "message " << tag << " to a worker that has ended";
    if (tag == TAG_SEEDS) {
      ++w.seedMessages;
      UnpackSeeds(payload, w.seed1, w.seed2, w.index);
      seeds_.push_back({id, w.index});
    } else if (tag == TAG_SPLIT_DEPTHS) {
      Hist got[11];
      UnpackSplitDepths(payload, got);
      for (int s = 1; s <= 10; ++s) {
        EXPECT_EQ(got[s].zones, sim_.tallies.hist[s].zones);
        EXPECT_EQ(0, std::memcmp(got[s].zoneDepth, sim_.tallies.hist[s].zoneDepth, sizeof(got[s].zoneDepth)));
      }
      replies_.push_back({id, tag});
    } else if (tag == TAG_DAMAGE_PROFILE) {
      VarHst got;
      UnpackVarHst(payload, got);
      EXPECT_EQ(0, std::memcmp(got.data, sim_.tallies.damage.defects.data, sizeof(got.data)));
      EXPECT_EQ(got.mMax, sim_.tallies.damage.defects.mMax);
      replies_.push_back({id, tag});
      w.busy = false;
    } else {
      ADD_FAILURE() << "unknown tag " << tag;
    }
    EXPECT_TRUE(payload.Exhausted()) << "tag " << tag;
  }
  void Stopped(PeerId id) override {
    PlayedWorker& w = workers_.at(id);
    EXPECT_FALSE(w.gone);
    w.gone = w.stopped = true;
    stops_.push_back(id);
  }
  void Waiting(LoopbackTransport& farm) override {
    ++waits_;
    if (!scripted_) waits_ = 1000;
    // Simulation 1 starts workers 2 and 3; simulation 2 workers 5 and 6.
    if (waits_ == 1) {
      PostResults(farm, 2, kMergedDepth);  // its damage message comes after a whole batch of 3
    } else if (waits_ == 2) {
      PostWhole(farm, 3);
    } else if (waits_ == 3) {
      PostDamage(farm, 2);
    } else if (waits_ == 4) {
      PostResults(farm, 3, kLostDepth);  // then lost before its damage message
      workers_.at(3).gone = true;
      farm.End(3);
    } else if (!scripted_ || !workers_.at(2).stopped || staleSent_) {
      for (size_t i = 0; i < order_.size(); ++i) {
        const PeerId id = order_[(next_ + i) % order_.size()];
        const PlayedWorker& w = workers_.at(id);
        if (w.gone || w.busy || w.seedMessages == 0) continue;
        next_ = (next_ + i + 1) % order_.size();
        PostWhole(farm, id);
        return;
      }
    } else {
      // A batch of worker 2, stopped with simulation 1, reaches the master in simulation 2.
      staleSent_ = true;
      PostResults(farm, 2, kLostDepth);
      PostDamage(farm, 2);
    }
  }

  std::map<PeerId, PlayedWorker> workers_;
  std::vector<Reply> replies_;
  std::vector<SeedMessage> seeds_;
  std::vector<PeerId> stops_;

 private:
  void PostResults(LoopbackTransport& farm, PeerId id, double depth) {
    Atom ion;
    ion.Element = static_cast<uint8_t>(sim_.launch().projectiles[0]);
    ion.State = IMPLANTED_ION;
    ion.Abs = sim_.model.frame.X * depth;
    ion.Path = depth;
    ion.Weight = 1.0;
    ion.Time = 1e-13;
    List<Atom> batch;
    batch.Add(ion);
    PackResults(farm.Post(id, TAG_RESULTS), batch);
    workers_.at(id).busy = true;
  }
  void PostDamage(LoopbackTransport& farm, PeerId id) {
    BatchIncrements added;
    added.damage = sim_.tallies.damage.defects;
    added.damage.Fill(0.0f);
    added.damage.data[0] = 1e-5f;  // defects per cubic angstrom, below saturation
    PackDamageBatch(farm.Post(id, TAG_DAMAGE_BATCH), sim_.tallies.damage, added);
  }
  void PostWhole(LoopbackTransport& farm, PeerId id) {
    PostResults(farm, id, kMergedDepth);
    PostDamage(farm, id);
  }

  Simulation& sim_;
  bool scripted_;
  RanmarState seedsFrom_;
  std::vector<PeerId> order_;  // every worker, in start order
  int waits_ = 0;
  size_t next_ = 0;
  bool staleSent_ = false;
};

// The number of ion records in a final depth profile (the third number of its header line).
long ProfileRecords(const std::string& file) {
  std::istringstream header(ReadFile(file));
  std::string hash;
  long done = 0, records = -1;
  double realIons = 0;
  header >> hash >> done >> realIons >> records;
  return records;
}

class MasterProtocol : public testing::Test {
 protected:
  void SetUp() override {
    oldFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    std::filesystem::create_directory(dir_.File("Tables"));
    // The master builds no collision tables; a uniform density table of the
    // default silicon layer spares it the real one.
    dir_.Write("Tables/EDT_Si", "uniform density\n\n5.431 2 5.431 2 5.431 2\n0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n");
    const std::string tables = dir_.File("Tables/");
    setenv("TABLES3DDIR", tables.c_str(), 1);
    setenv("EDTDIR", tables.c_str(), 1);
  }
  void TearDown() override { std::filesystem::current_path(oldFolder_); }

  TempDir dir_;

 private:
  std::filesystem::path oldFolder_;
};

TEST_F(MasterProtocol, SeedsBatchesLostWorkerStaleMessagesAndStops) {
  dir_.Write("in.txt", "NumberOfImplants 4\nRareEvent 0\nNextSimulation\nNumberOfImplants 2\n");
  dir_.Write("load", "here 2\nnohost 1\n");
  static Simulation sim;
  ScriptedWorkers workers(sim, true);
  LoopbackTransport farm(workers, LoopbackTransport::MASTER);
  char program[] = "morvex";
  char input[] = "in.txt";
  char* argv[] = {program, input, nullptr};

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunFarm(sim, 2, argv, farm, std::time(nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << err;

  // Both simulations read "load": two workers here, none on the refusing host.
  EXPECT_NE(out.find("# Starting 1 processes in nohost --> ERROR\n"), std::string::npos) << out;
  EXPECT_NE(err.find("\n\tUnknown host"), std::string::npos) << err;
  EXPECT_EQ(workers.workers_.size(), 5u);  // 2 and 3, the replacement 4, then 5 and 6

  // Every worker gets one seed message: the master's next two draws and its simulation.
  const std::map<PeerId, int> simulationOf = {{2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}};
  for (const auto& [id, w] : workers.workers_) {
    SCOPED_TRACE(id);
    EXPECT_EQ(w.host, "here");
    EXPECT_EQ(w.seedMessages, 1);
    EXPECT_EQ(w.seed1, w.expectedSeed1);
    EXPECT_EQ(w.seed2, w.expectedSeed2);
    EXPECT_GE(w.seed1, 0);
    EXPECT_LT(w.seed1, 30000);
    EXPECT_EQ(w.index, simulationOf.at(id));
  }

  // Each whole batch is answered to its sender: split depths, then the damage
  // profile. Worker 3's whole batch comes before worker 2's, whose results
  // came first; worker 3's lost batch and worker 2's stale one get no answer.
  const std::vector<Reply>& replies = workers.replies_;
  ASSERT_EQ(replies.size(), 2u * (4 + 2));
  for (size_t i = 0; i < replies.size(); i += 2) {
    EXPECT_EQ(replies[i].tag, TAG_SPLIT_DEPTHS);
    EXPECT_EQ(replies[i + 1].tag, TAG_DAMAGE_PROFILE);
    EXPECT_EQ(replies[i].worker, replies[i + 1].worker);
  }
  EXPECT_EQ(replies[0].worker, 3);
  EXPECT_EQ(replies[2].worker, 2);
  for (size_t i = 4; i < 8; i += 2) EXPECT_TRUE(replies[i].worker == 2 || replies[i].worker == 4);
  for (size_t i = 8; i < replies.size(); i += 2) EXPECT_TRUE(replies[i].worker == 5 || replies[i].worker == 6);

  EXPECT_NE(err.find("# Lost worker w3 on host here: its ion will be simulated again; replacement w4 started "
                     "there.\n"),
            std::string::npos)
      << err;

  // Only merged ions reach the profiles: none at the lost depth.
  EXPECT_EQ(ProfileRecords(dir_.File("Din.txt/.Histo1D.01_01")), 4);
  EXPECT_EQ(ProfileRecords(dir_.File("Din.txt/.Histo1D.02_01")), 2);

  // The running workers are stopped at the end of their simulation, the lost one is not.
  EXPECT_EQ(workers.stops_, (std::vector<PeerId>{2, 4, 5, 6}));
  EXPECT_TRUE(farm.Finished());
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Total_time")));
}

// The master of a run over the loopback, on in.txt of the current folder.
void RunMasterOnLoopback() {
  static Simulation sim;
  ScriptedWorkers workers(sim, false);
  LoopbackTransport farm(workers, LoopbackTransport::MASTER);
  char program[] = "morvex";
  char input[] = "in.txt";
  char* argv[] = {program, input, nullptr};
  RunFarm(sim, 2, argv, farm, std::time(nullptr));
}

TEST_F(MasterProtocol, NoWorkerStartedAbortsWithItsStatus) {
  dir_.Write("in.txt", "NumberOfImplants 2\n");
  dir_.Write("load", "nohost 3\n");
  // A fresh process: the master's set-up runs once per process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunMasterOnLoopback(), testing::ExitedWithCode(255), "");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Total_time")));
}

// A run refused before any ion (its input, its "load", its workers) leaves
// no output folder that it made; a folder that was there keeps what it held.
TEST_F(MasterProtocol, ARefusedRunLeavesNoFolderItMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case { const char* input; const char* load; int status; };
  for (const Case& c : {Case{"NumberOfImplants 2\nENERGY 15\n", "here 1\n", 622},
                        Case{"NumberOfImplants 2\n", nullptr, 300}, Case{"NumberOfImplants 2\n", "nohost 3\n", 255}}) {
    SCOPED_TRACE(c.input + std::string(c.load != nullptr ? c.load : "no load"));
    dir_.Write("in.txt", c.input);
    std::filesystem::remove(dir_.File("load"));
    if (c.load != nullptr) dir_.Write("load", c.load);
    EXPECT_EXIT(RunMasterOnLoopback(), testing::ExitedWithCode(c.status & 0xFF), "");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Din.txt")));

    std::filesystem::create_directory(dir_.File("Din.txt"));
    dir_.Write("Din.txt/notes", "an earlier run");
    EXPECT_EXIT(RunMasterOnLoopback(), testing::ExitedWithCode(c.status & 0xFF), "");
    EXPECT_EQ(ReadFile(dir_.File("Din.txt/notes")), "an earlier run");
    std::filesystem::remove_all(dir_.File("Din.txt"));
  }
}

TEST_F(MasterProtocol, FixedWorldKeepsItsWorkersForEverySimulation) {
  // No "load": the workers are those of the world, seeded anew for each simulation.
  dir_.Write("in.txt", "NumberOfImplants 3\nRareEvent 0\nNextSimulation\nNumberOfImplants 2\n");
  static Simulation sim;
  ScriptedWorkers workers(sim, false);
  LoopbackTransport farm(workers, LoopbackTransport::MASTER);
  farm.UseFixedWorld(2);
  char program[] = "morvex";
  char input[] = "in.txt";
  char* argv[] = {program, input, nullptr};

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunFarm(sim, 2, argv, farm, std::time(nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << err;

  EXPECT_NE(out.find("# Total slaves started : 2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("# Starting"), std::string::npos) << out;
  EXPECT_EQ(workers.seeds_, (std::vector<SeedMessage>{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));
  EXPECT_EQ(workers.replies_.size(), 2u * (3 + 2));
  EXPECT_EQ(workers.stops_, (std::vector<PeerId>{2, 3, 2, 3}));
  EXPECT_EQ(ProfileRecords(dir_.File("Din.txt/.Histo1D.01_01")), 3);
  EXPECT_EQ(ProfileRecords(dir_.File("Din.txt/.Histo1D.02_01")), 2);
}

}  // namespace
}  // namespace morvex
