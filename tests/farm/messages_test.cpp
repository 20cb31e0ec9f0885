/*
 * Tests the packing of the farm's messages into a MemoryBuffer and back: single atoms and result
 * lists, seeds, histograms, damage batches, split depths and the count of ions still needed. Most
 * tests pack, unpack from the same buffer and then check Exhausted, so each unpack must read
 * exactly the items its pack wrote, with the same kinds and in the same order. The buffer records
 * each item's kind and count, which lets the tests pin the wire layout, and reading an item of the
 * wrong kind ends the process.
 */
#include "farm/messages.h"

#include <gtest/gtest.h>

#include "engine/target.h"

namespace morvex {
namespace {

// Gives every compared field a non-default value, so a field that is dropped or left at its
// default on unpacking shows up in ExpectSameAtom.
Atom DistinctAtom() {
  Atom a;
  a.Element = 3;
  a.Site = 7;
  a.Position = {0.1, 0.2, 0.3};
  a.Element1 = 3;
  a.Element2 = 4;
  a.Fraction = 0.625;
  a.Abs = {1.5, -2.5, 3.5};
  a.Org = {4.25, 5.25, -6.25};
  a.Dir = Vector(1, 2, 2).Normalized();
  a.Energy = 15000.125;
  a.Ghi = 0.35;
  a.ImpactParameter = 0.0421;
  a.State = IMPLANTED_ION;
  a.InelasticLoss = 12.5;
  a.SplitIndex = 5;
  a.SplitReturn = -2;
  a.Weight = 0.03125;
  a.Collisions = 123456;
  a.FlightSteps = 42;
  a.Path = 987.654;
  a.StartTime = 1e-15;
  a.Time = 3.25e-13;
  a.MeanLateral = 11.5;
  a.MaxLateral = 22.75;
  return a;
}

// Exact equality on every field, doubles included: a round trip must keep each value exactly, not
// just approximately.
void ExpectSameAtom(const Atom& a, const Atom& b) {
  EXPECT_EQ(a.Element, b.Element);
  EXPECT_EQ(a.Site, b.Site);
  EXPECT_EQ(a.Position, b.Position);
  EXPECT_EQ(a.Element1, b.Element1);
  EXPECT_EQ(a.Element2, b.Element2);
  EXPECT_EQ(a.Fraction, b.Fraction);
  EXPECT_EQ(a.Abs, b.Abs);
  EXPECT_EQ(a.Org, b.Org);
  EXPECT_EQ(a.Dir, b.Dir);
  EXPECT_EQ(a.Energy, b.Energy);
  EXPECT_EQ(a.Ghi, b.Ghi);
  EXPECT_EQ(a.ImpactParameter, b.ImpactParameter);
  EXPECT_EQ(a.State, b.State);
  EXPECT_EQ(a.InelasticLoss, b.InelasticLoss);
  EXPECT_EQ(a.SplitIndex, b.SplitIndex);
  EXPECT_EQ(a.SplitReturn, b.SplitReturn);
  EXPECT_EQ(a.Weight, b.Weight);
  EXPECT_EQ(a.Collisions, b.Collisions);
  EXPECT_EQ(a.FlightSteps, b.FlightSteps);
  EXPECT_EQ(a.Path, b.Path);
  EXPECT_EQ(a.StartTime, b.StartTime);
  EXPECT_EQ(a.Time, b.Time);
  EXPECT_EQ(a.MeanLateral, b.MeanLateral);
  EXPECT_EQ(a.MaxLateral, b.MaxLateral);
}

TEST(Messages, AtomRoundTripFieldByField) {
  MemoryBuffer b;
  const Atom original = DistinctAtom();
  PackAtom(b, original);
  Atom back;
  UnpackAtom(b, back);
  EXPECT_TRUE(b.Exhausted());
  ExpectSameAtom(original, back);
}

TEST(Messages, AtomWireOrder) {
  using K = MemoryBuffer::Kind;
  // Short names for the kinds of items the buffer records, so the expected layout below can be
  // written as one row.
  const K B = K::BYTE, D = K::DOUBLE, I = K::INT, S = K::SHORT, U = K::ULONG;
  // Element, Site, Position, Element1, Element2, Fraction, Abs, Org, Dir, Energy, Ghi,
  // ImpactParameter, InelasticLoss, State, SplitIndex, SplitReturn, Weight, Path,
  // Collisions, FlightSteps, StartTime, Time, MeanLateral, MaxLateral.
  const K expected[] = {B, B, D, D, D, B, B, D, D, D, D, D, D, D, D, D, D, D, D, D,
                        D, I, S, S, D, D, U, U, D, D, D, D};
  MemoryBuffer b;
  PackAtom(b, DistinctAtom());
  // Each item has a count of 1, so every vector component travels as its own double: Position,
  // Abs, Org and Dir take three items each, 32 in all.
  ASSERT_EQ(b.Items().size(), std::size(expected));
  for (size_t i = 0; i < b.Items().size(); ++i) {
    EXPECT_EQ(b.Items()[i].kind, expected[i]) << "item " << i + 1;
    EXPECT_EQ(b.Items()[i].count, 1);
  }
  // InelasticLoss travels before State, Path before the counters.
  EXPECT_EQ(b.Items()[20].values[0], 12.5);
  EXPECT_EQ(b.Items()[21].values[0], IMPLANTED_ION);
  // Item 24 is Weight, so Path at 25 lies between Weight and the two ULONG counters at 26 and 27.
  EXPECT_EQ(b.Items()[25].values[0], 987.654);
  EXPECT_EQ(b.Items()[26].values[0], 123456);
}

// The receiving list already holds one atom: UnpackResults appends after it and returns only the
// number it unpacked, 2 here, and Goto counts from 1.
TEST(Messages, ResultsAppendInOrder) {
  List<Atom> sent;
  Atom a = DistinctAtom();
  sent.Add(a);
  a.Energy = 1.0;
  a.State = INTERSTITIAL;
  sent.Add(a);
  MemoryBuffer b;
  PackResults(b, sent);
  List<Atom> received;
  received.Add(Atom());
  EXPECT_EQ(UnpackResults(b, received), 2);
  ASSERT_EQ(received.NumberOfElements(), 3);
  ExpectSameAtom(received.Goto(2), sent.Goto(1));
  ExpectSameAtom(received.Goto(3), sent.Goto(2));
}

TEST(Messages, SeedsAndVarHst) {
  MemoryBuffer b;
  // 29999 and 0 are the two ends of the seed range; both seeds travel as one item of count 2 and
  // the simulation index as a second item.
  PackSeeds(b, 29999, 0, 1);
  ASSERT_EQ(b.Items().size(), 2u);
  EXPECT_EQ(b.Items()[0].count, 2);
  int s1 = -1, s2 = -1, k = -1;
  UnpackSeeds(b, s1, s2, k);
  EXPECT_EQ(s1, 29999);
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(k, 1);

  VarHst h;
  // A range of 0 to 250 over 100 bins gives a bin width (mAncho) of 2.5; the packed histogram is
  // four items, the last being the 100 floats.
  h.SetRange(0.0f, 250.0f);
  for (int i = 0; i < 100; ++i) h.data[i] = 0.5f * i;
  MemoryBuffer hb;
  PackVarHst(hb, h);
  using K = MemoryBuffer::Kind;
  ASSERT_EQ(hb.Items().size(), 4u);
  EXPECT_EQ(hb.Items()[3].kind, K::FLOAT);
  EXPECT_EQ(hb.Items()[3].count, 100);
  VarHst back;
  UnpackVarHst(hb, back);
  EXPECT_EQ(back.mMin, 0.0f);
  EXPECT_EQ(back.mMax, 250.0f);
  EXPECT_EQ(back.mAncho, 2.5f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(back.data[i], h.data[i]);
}

// A worker's batch reaches the master: its damage additions, displacement
// counts and partner counts are added to the master's, and the worker starts
// the next batch from zero.
TEST(Messages, DamageBatchCarriesTheWorkersIncrements) {
  DamageProfile worker, master;
  for (DamageProfile* d : {&worker, &master}) {
    d->cteD = 1e10;  // no annealing
    d->Begin(DamageModel{100.0, 2, 0.06, 0.8, 0.05, 0.15, 15.0, 1e5, 1.0}, true, "");
    // Both profiles start with the same defect density in bin 4, so the unpacked profile can be
    // compared bin by bin with the worker's.
    d->defects.data[4] = 0.01f;
  }
  master.displacedTotal = 1.0;
  Target workerEngine, masterEngine;
  workerEngine.PartnerTotal = 7;
  workerEngine.RepeatedPartners = 2;
  masterEngine.PartnerTotal = 3;
  worker.Add({0.45, 0.3, 'I', 1.0, 300.0});
  worker.Add({25.0, 0.3, 'I', 1.0, 300.0});  // widens the worker's bins
  worker.carriedFraction.data[0] = 0.5f;

  MemoryBuffer b;
  PackDamageBatch(b, worker, TakeBatchIncrements(worker, workerEngine));
  // Taking the increments zeroes the worker's displacement, batch defect and added counts and its
  // partner counters, so its next batch starts from zero.
  EXPECT_EQ(worker.displacedTotal, 0.0);
  EXPECT_EQ(worker.batchDefects, 0.0);
  EXPECT_EQ(worker.added.Integral(), 0.0);
  EXPECT_EQ(workerEngine.PartnerTotal, 0);
  EXPECT_EQ(workerEngine.RepeatedPartners, 0);

  BatchIncrements got;
  UnpackDamageBatch(b, master, got);
  EXPECT_TRUE(b.Exhausted());
  // carriedFraction is copied by UnpackDamageBatch itself, before AddBatchIncrements runs.
  EXPECT_EQ(master.carriedFraction.data[0], 0.5f);
  AddBatchIncrements(got, master, masterEngine);
  EXPECT_DOUBLE_EQ(master.displacedTotal, 1.0 + 2 * 0.3 * 0.8 / 30.0);
  // The first event met f = 0.01 / 0.05 and survived with (1 - f).
  EXPECT_NEAR(master.batchDefects, 0.008 * 0.8 + 0.008, 1e-10);
  // Partner counts add: the master's 3 plus the worker's 7, and 0 plus 2 repeated.
  EXPECT_EQ(masterEngine.PartnerTotal, 10);
  EXPECT_EQ(masterEngine.RepeatedPartners, 2);
  // The master's profile is now the worker's: the same binning and bins.
  EXPECT_EQ(master.defects.mAncho, worker.defects.mAncho);
  for (int k = 0; k < 100; ++k) EXPECT_NEAR(master.defects.data[k], worker.defects.data[k], 1e-9);
}

TEST(Messages, SplitDepthsReplaceOnlyTheThresholds) {
  Hist master[11];
  master[2].zones = 9;
  for (int i = 0; i < kMaxZones; ++i) master[2].zoneDepth[i] = 10.0 * (i + 1);
  master[2].maxDepth = 800.0;
  master[2].minDepth = -3.0;
  MemoryBuffer b;
  PackSplitDepths(b, master);
  // Ten blocks of one int and 22 doubles; all 20 thresholds travel.
  ASSERT_EQ(b.Items().size(), 40u);
  EXPECT_EQ(b.Items()[1].count, kMaxZones);

  Hist worker[11];
  worker[2].dose = 1e15;
  worker[2].realIons = 7.0;
  for (int i = 0; i < kMaxZones; ++i) worker[2].zoneDepth[i] = -1.0;
  UnpackSplitDepths(b, worker);
  EXPECT_EQ(worker[2].zones, 9);
  // Only 9 zones are used, yet the last threshold (10 × 20 = 200) still arrives, while dose and
  // realIons keep the worker's own values.
  EXPECT_EQ(worker[2].zoneDepth[19], 200.0);
  EXPECT_EQ(worker[2].maxDepth, 800.0);
  EXPECT_EQ(worker[2].minDepth, -3.0);
  EXPECT_EQ(worker[2].dose, 1e15);
  EXPECT_EQ(worker[2].realIons, 7.0);
}

TEST(MessagesDeath, UnpackingOutOfOrderIsCaught) {
  MemoryBuffer b;
  PackAtom(b, DistinctAtom());
  // The exit status is compared modulo 256 because a process exit code keeps only its low byte.
  EXPECT_EXIT(
      {
        uint8_t e;
        double x;
        b.UnpackByte(&e, 1);
        b.UnpackDouble(&x, 1);  // Site is a byte
      },
      testing::ExitedWithCode(kConsistencyStatus & 0xFF), "unpacked item");
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

// The count of ions still needed rides on the damage profile reply only when
// batches hold more than one ion; a reply of one-ion batches is unchanged.
TEST(Messages, IonsStillNeededOnlyWithBatchesOfSeveralIons) {
  // With one ion per batch nothing extra is packed and unpacking yields 1; with 7 the count 3
  // travels. Exhausted shows no leftover item in either case.
  for (const int ionsPerBatch : {1, 7}) {
    MemoryBuffer b;
    VarHst h;
    h.Fill(0.25f);
    PackVarHst(b, h);
    PackIonsStillNeeded(b, ionsPerBatch, 3);
    VarHst back;
    UnpackVarHst(b, back);
    EXPECT_EQ(UnpackIonsStillNeeded(b, ionsPerBatch), ionsPerBatch == 1 ? 1 : 3);
    EXPECT_TRUE(b.Exhausted()) << ionsPerBatch;
  }
}

}  // namespace
}  // namespace morvex
