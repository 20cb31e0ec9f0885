/*
 * Turns the farm's payloads into sequences of typed pack or unpack calls on a MessageBuffer. The
 * field order of each payload is written once, in a template that takes either a Packer, whose
 * overloads take const references, or an Unpacker, whose overloads take mutable ones. One list
 * therefore drives both directions, and the public functions only pick the helper and the record.
 * The counts of a batch of ions are written only when ionsPerBatch is not 1.
 */
#include "farm/messages.h"

namespace morvex {

namespace {

// Packs the fields a field list names, in its order.
class Packer {
 public:
  explicit Packer(MessageBuffer& b) : b_(b) {}
  void Field(const int32_t& v) { b_.PackInt(&v, 1); }
  void Field(const int16_t& v) { b_.PackShort(&v, 1); }
  void Field(const uint8_t& v) { b_.PackByte(&v, 1); }
  void Field(const float& v) { b_.PackFloat(&v, 1); }
  void Field(const double& v) { b_.PackDouble(&v, 1); }
  void Field(const Vector& v) {
    Field(v.x);
    Field(v.y);
    Field(v.z);
  }
  void Fields(const int32_t* v, int n) { b_.PackInt(v, n); }
  void Fields(const float* v, int n) { b_.PackFloat(v, n); }
  void Fields(const double* v, int n) { b_.PackDouble(v, n); }
  // A counter travels as an unsigned long.
  void Counter(const int32_t& v) {
    // The cast keeps all 32 bits, so a count of -1 travels as 4294967295 and Unpacker::Counter
    // turns it back into -1.
    const uint32_t w = static_cast<uint32_t>(v);
    b_.PackULong(&w, 1);
  }

 private:
  MessageBuffer& b_;
};

// Unpacks the same field lists into the same fields.
class Unpacker {
 public:
  explicit Unpacker(MessageBuffer& b) : b_(b) {}
  void Field(int32_t& v) { b_.UnpackInt(&v, 1); }
  void Field(int16_t& v) { b_.UnpackShort(&v, 1); }
  void Field(uint8_t& v) { b_.UnpackByte(&v, 1); }
  void Field(float& v) { b_.UnpackFloat(&v, 1); }
  void Field(double& v) { b_.UnpackDouble(&v, 1); }
  void Field(Vector& v) {
    Field(v.x);
    Field(v.y);
    Field(v.z);
  }
  void Fields(int32_t* v, int n) { b_.UnpackInt(v, n); }
  void Fields(float* v, int n) { b_.UnpackFloat(v, n); }
  void Fields(double* v, int n) { b_.UnpackDouble(v, n); }
  void Counter(int32_t& v) {
    uint32_t w = 0;
    b_.UnpackULong(&w, 1);
    v = static_cast<int32_t>(w);
  }

 private:
  MessageBuffer& b_;
};

// Each payload's fields are listed once, for packing (const records) and
// unpacking alike, so the two sides cannot disagree.

// The seeds go as one pair, then the simulation index.
template <class Io, class Seeds>
void SeedFields(Io& io, Seeds& seeds, int32_t& index) {
  // Both a const and a mutable int32_t[2] decay to the pointer that a Fields overload takes, so
  // the pair goes as one item of count 2.
  io.Fields(seeds, 2);
  io.Field(index);
}

// The wire order puts InelasticLoss before State and Path before the counters.
template <class Io, class A>
void AtomFields(Io& io, A& a) {
  io.Field(a.Element);
  io.Field(a.Site);
  io.Field(a.Position);
  io.Field(a.Element1);
  io.Field(a.Element2);
  io.Field(a.Fraction);
  io.Field(a.Abs);
  io.Field(a.Org);
  io.Field(a.Dir);
  io.Field(a.Energy);
  io.Field(a.Ghi);
  io.Field(a.ImpactParameter);
  io.Field(a.InelasticLoss);
  io.Field(a.State);
  io.Field(a.SplitIndex);
  io.Field(a.SplitReturn);
  io.Field(a.Weight);
  io.Field(a.Path);
  // These two go through Counter, so both sides read and write them as unsigned longs; using Field
  // on only one side would put the types out of step.
  io.Counter(a.Collisions);
  io.Counter(a.FlightSteps);
  io.Field(a.StartTime);
  io.Field(a.Time);
  io.Field(a.MeanLateral);
  io.Field(a.MaxLateral);
}

template <class Io, class H>
void VarHstFields(Io& io, H& h) {
  io.Field(h.mMin);
  io.Field(h.mMax);
  io.Field(h.mAncho);
  // The 100 bins go as one call with count 100, so the unpacking side must ask for the same count.
  io.Fields(h.data, 100);
}

// The two carried profiles, then what the batch added.
template <class Io, class D, class I>
void DamageBatchFields(Io& io, D& damage, I& inc) {
  VarHstFields(io, damage.carriedFraction);
  VarHstFields(io, damage.carriedDefects);
  VarHstFields(io, inc.damage);
  io.Field(inc.displaced);
  io.Field(inc.surviving);
  io.Field(inc.partners);
  io.Field(inc.repeatedPartners);
}

// The thresholds of one species histogram; zones travel as a 32-bit integer.
template <class Io, class H, class Zones>
void SplitDepthFields(Io& io, H& h, Zones& zones) {
  // zones is a separate int32_t that the callers copy from and back into the histogram, so its
  // wire type stays 32 bits whatever the type of Hist::zones.
  io.Field(zones);
  io.Fields(h.zoneDepth, kMaxZones);
  io.Field(h.maxDepth);
  io.Field(h.minDepth);
}

}  // namespace

void PackSeeds(MessageBuffer& b, int seed1, int seed2, int index) {
  const int32_t seeds[2] = {seed1, seed2};
  int32_t k = index;
  Packer p(b);
  SeedFields(p, seeds, k);
}

void UnpackSeeds(MessageBuffer& b, int& seed1, int& seed2, int& index) {
  int32_t seeds[2] = {0, 0};
  int32_t k = 0;
  Unpacker u(b);
  SeedFields(u, seeds, k);
  seed1 = seeds[0];
  seed2 = seeds[1];
  index = k;
}

void PackAtom(MessageBuffer& b, const Atom& a) {
  Packer p(b);
  AtomFields(p, a);
}

void UnpackAtom(MessageBuffer& b, Atom& a) {
  Unpacker u(b);
  AtomFields(u, a);
}

void PackResults(MessageBuffer& b, List<Atom>& results) {
  // The count goes first so the unpacking side knows how many records follow; an empty list sends
  // only 0.
  const int32_t n = results.NumberOfElements();
  b.PackInt(&n, 1);
  for (const Atom& a : results) PackAtom(b, a);
}

// Records are appended after whatever `results` already held; a count of 0 or less adds nothing
// and is returned as it is.
int UnpackResults(MessageBuffer& b, List<Atom>& results) {
  int32_t n = 0;
  b.UnpackInt(&n, 1);
  for (int i = 0; i < n; ++i) {
    Atom a;
    UnpackAtom(b, a);
    results.Add(a);
  }
  return n;
}

void BeginBatchOfIons(MessageBuffer& b, int ionsPerBatch, int count) {
  // With one ion per batch no count is written, and UnpackBatchOfIons then assumes 1, so both
  // sides must pass the same ionsPerBatch.
  if (ionsPerBatch == 1) return;
  const int32_t n = count;
  b.PackInt(&n, 1);
}

int UnpackBatchOfIons(MessageBuffer& b, int ionsPerBatch, List<Atom>* ions) {
  int32_t n = 1;
  if (ionsPerBatch != 1) b.UnpackInt(&n, 1);
  // Both sides read the same input; a count beyond it is a corrupt message.
  MORVEX_CHECK_NAMED(n >= 1 && n <= ionsPerBatch, "ions in a batch message", "messages.cpp");
  for (int i = 0; i < n; ++i) {
    // UnpackResults only appends, so each list is emptied first; with ionsPerBatch 4 and a count
    // of 3, ions[0] to ions[2] are refilled and ions[3] is left as it was.
    ions[i].Clear();
    UnpackResults(b, ions[i]);
  }
  return n;
}

void PackIonsStillNeeded(MessageBuffer& b, int ionsPerBatch, int stillNeeded) {
  if (ionsPerBatch == 1) return;
  const int32_t n = stillNeeded;
  b.PackInt(&n, 1);
}

int UnpackIonsStillNeeded(MessageBuffer& b, int ionsPerBatch) {
  if (ionsPerBatch == 1) return 1;
  int32_t n = ionsPerBatch;
  b.UnpackInt(&n, 1);
  return n;
}

void PackVarHst(MessageBuffer& b, const VarHst& h) {
  Packer p(b);
  VarHstFields(p, h);
}

void UnpackVarHst(MessageBuffer& b, VarHst& h) {
  Unpacker u(b);
  VarHstFields(u, h);
}

void PackDamageBatch(MessageBuffer& b, const DamageProfile& damage, const BatchIncrements& inc) {
  Packer p(b);
  DamageBatchFields(p, damage, inc);
}

void UnpackDamageBatch(MessageBuffer& b, DamageProfile& damage, BatchIncrements& inc) {
  Unpacker u(b);
  DamageBatchFields(u, damage, inc);
}

void PackSplitDepths(MessageBuffer& b, const Hist* histograms) {
  Packer p(b);
  // Species 1 to 10 are sent and index 0 is skipped, so `histograms` needs at least 11 entries.
  for (int s = 1; s <= 10; ++s) {
    const int32_t zones = histograms[s].zones;
    SplitDepthFields(p, histograms[s], zones);
  }
}

void UnpackSplitDepths(MessageBuffer& b, Hist* histograms) {
  Unpacker u(b);
  for (int s = 1; s <= 10; ++s) {
    int32_t zones = 0;
    SplitDepthFields(u, histograms[s], zones);
    // Only zones and the three threshold fields are overwritten; the rest of each Hist keeps its
    // local values.
    histograms[s].zones = zones;
  }
}

}  // namespace morvex
