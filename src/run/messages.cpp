/*
 * Packs and unpacks the farm's message contents field by field through MessageBuffer, and
 * PvmBuffer forwards each field type to PVM's pack calls. The buffer carries no field names, so
 * each Unpack function must read exactly the fields its Pack counterpart writes, in the same
 * order. Changing one side without the other shifts every later field. Seeds, atoms, result lists,
 * histograms, damage increments and split-depth tables all follow this rule.
 */
#include "run/messages.h"

#include <pvm3.h>

namespace morvex {

// PVM's calls take non-const pointers even when packing.
void PvmBuffer::PackInt(const int32_t* v, int n) { pvm_pkint(const_cast<int*>(v), n, 1); }
void PvmBuffer::PackShort(const int16_t* v, int n) { pvm_pkshort(const_cast<short*>(v), n, 1); }
// PVM packs unsigned long, whose width may differ from uint32_t, so each value is widened one at a
// time rather than passing the array.
void PvmBuffer::PackULong(const uint32_t* v, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned long w = v[i];
    pvm_pkulong(&w, 1, 1);
  }
}
void PvmBuffer::PackByte(const uint8_t* v, int n) {
  pvm_pkbyte(reinterpret_cast<char*>(const_cast<uint8_t*>(v)), n, 1);
}
void PvmBuffer::PackFloat(const float* v, int n) { pvm_pkfloat(const_cast<float*>(v), n, 1); }
void PvmBuffer::PackDouble(const double* v, int n) { pvm_pkdouble(const_cast<double*>(v), n, 1); }
void PvmBuffer::UnpackInt(int32_t* v, int n) { pvm_upkint(v, n, 1); }
void PvmBuffer::UnpackShort(int16_t* v, int n) { pvm_upkshort(v, n, 1); }
// Each value is read as an unsigned long and narrowed back to 32 bits, mirroring PackULong.
void PvmBuffer::UnpackULong(uint32_t* v, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned long w = 0;
    pvm_upkulong(&w, 1, 1);
    v[i] = static_cast<uint32_t>(w);
  }
}
void PvmBuffer::UnpackByte(uint8_t* v, int n) { pvm_upkbyte(reinterpret_cast<char*>(v), n, 1); }
void PvmBuffer::UnpackFloat(float* v, int n) { pvm_upkfloat(v, n, 1); }
void PvmBuffer::UnpackDouble(double* v, int n) { pvm_upkdouble(v, n, 1); }

void PackSeeds(MessageBuffer& b, int seed1, int seed2, int index) {
  const int32_t seeds[2] = {seed1, seed2};
  // The index travels as a third int after the two seeds; UnpackSeeds reads the same three ints in
  // the same order.
  const int32_t k = index;
  b.PackInt(seeds, 2);
  b.PackInt(&k, 1);
}

void UnpackSeeds(MessageBuffer& b, int& seed1, int& seed2, int& index) {
  int32_t seeds[2] = {0, 0};
  int32_t k = 0;
  b.UnpackInt(seeds, 2);
  b.UnpackInt(&k, 1);
  seed1 = seeds[0];
  seed2 = seeds[1];
  index = k;
}

namespace {
void PackVector(MessageBuffer& b, const Vector& v) {
  b.PackDouble(&v.x, 1);
  b.PackDouble(&v.y, 1);
  b.PackDouble(&v.z, 1);
}
void UnpackVector(MessageBuffer& b, Vector& v) {
  b.UnpackDouble(&v.x, 1);
  b.UnpackDouble(&v.y, 1);
  b.UnpackDouble(&v.z, 1);
}
}  // namespace

// The wire order puts InelasticLoss before State and Path before the counters.
void PackAtom(MessageBuffer& b, const Atom& a) {
  b.PackByte(&a.Element, 1);
  b.PackByte(&a.Site, 1);
  PackVector(b, a.Position);
  b.PackByte(&a.Element1, 1);
  b.PackByte(&a.Element2, 1);
  b.PackDouble(&a.Fraction, 1);
  PackVector(b, a.Abs);
  PackVector(b, a.Org);
  PackVector(b, a.Dir);
  b.PackDouble(&a.Energy, 1);
  b.PackDouble(&a.Ghi, 1);
  b.PackDouble(&a.ImpactParameter, 1);
  b.PackDouble(&a.InelasticLoss, 1);
  b.PackInt(&a.State, 1);
  b.PackShort(&a.SplitIndex, 1);
  b.PackShort(&a.SplitReturn, 1);
  b.PackDouble(&a.Weight, 1);
  b.PackDouble(&a.Path, 1);
  // The counters cross the wire as 32-bit unsigned values, and UnpackAtom casts them back to
  // int32_t.
  const uint32_t collisions = static_cast<uint32_t>(a.Collisions);
  const uint32_t flights = static_cast<uint32_t>(a.FlightSteps);
  b.PackULong(&collisions, 1);
  b.PackULong(&flights, 1);
  b.PackDouble(&a.StartTime, 1);
  b.PackDouble(&a.Time, 1);
  b.PackDouble(&a.MeanLateral, 1);
  b.PackDouble(&a.MaxLateral, 1);
}

void UnpackAtom(MessageBuffer& b, Atom& a) {
  b.UnpackByte(&a.Element, 1);
  b.UnpackByte(&a.Site, 1);
  UnpackVector(b, a.Position);
  b.UnpackByte(&a.Element1, 1);
  b.UnpackByte(&a.Element2, 1);
  b.UnpackDouble(&a.Fraction, 1);
  UnpackVector(b, a.Abs);
  UnpackVector(b, a.Org);
  UnpackVector(b, a.Dir);
  b.UnpackDouble(&a.Energy, 1);
  b.UnpackDouble(&a.Ghi, 1);
  b.UnpackDouble(&a.ImpactParameter, 1);
  b.UnpackDouble(&a.InelasticLoss, 1);
  b.UnpackInt(&a.State, 1);
  b.UnpackShort(&a.SplitIndex, 1);
  b.UnpackShort(&a.SplitReturn, 1);
  b.UnpackDouble(&a.Weight, 1);
  b.UnpackDouble(&a.Path, 1);
  uint32_t collisions = 0, flights = 0;
  b.UnpackULong(&collisions, 1);
  b.UnpackULong(&flights, 1);
  a.Collisions = static_cast<int32_t>(collisions);
  a.FlightSteps = static_cast<int32_t>(flights);
  b.UnpackDouble(&a.StartTime, 1);
  b.UnpackDouble(&a.Time, 1);
  b.UnpackDouble(&a.MeanLateral, 1);
  b.UnpackDouble(&a.MaxLateral, 1);
}

void PackResults(MessageBuffer& b, List<Atom>& results) {
  // The count goes first so the receiver knows how many atoms follow.
  const int32_t n = results.NumberOfElements();
  b.PackInt(&n, 1);
  for (const Atom& a : results) PackAtom(b, a);
}

// Atoms are appended to `results` without clearing it, and the count read is returned; a count of
// 0 or less adds nothing.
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

void PackVarHst(MessageBuffer& b, const VarHst& h) {
  b.PackFloat(&h.mMin, 1);
  b.PackFloat(&h.mMax, 1);
  b.PackFloat(&h.mAncho, 1);
  // The body is always 100 floats, whatever mMin, mMax and mAncho say.
  b.PackFloat(h.data, 100);
}

void UnpackVarHst(MessageBuffer& b, VarHst& h) {
  b.UnpackFloat(&h.mMin, 1);
  b.UnpackFloat(&h.mMax, 1);
  b.UnpackFloat(&h.mAncho, 1);
  b.UnpackFloat(h.data, 100);
}

void PackDamageBatch(MessageBuffer& b, const DamageProfile& damage, const BatchIncrements& inc) {
  // The two carried histograms of the profile come first, then the batch's own damage histogram
  // and its scalar increments, in the order UnpackDamageBatch expects.
  PackVarHst(b, damage.carriedFraction);
  PackVarHst(b, damage.carriedDefects);
  PackVarHst(b, inc.damage);
  b.PackDouble(&inc.displaced, 1);
  b.PackDouble(&inc.surviving, 1);
  b.PackDouble(&inc.partners, 1);
  b.PackInt(&inc.repeatedPartners, 1);
}

void UnpackDamageBatch(MessageBuffer& b, DamageProfile& damage, BatchIncrements& inc) {
  UnpackVarHst(b, damage.carriedFraction);
  UnpackVarHst(b, damage.carriedDefects);
  UnpackVarHst(b, inc.damage);
  b.UnpackDouble(&inc.displaced, 1);
  b.UnpackDouble(&inc.surviving, 1);
  b.UnpackDouble(&inc.partners, 1);
  b.UnpackInt(&inc.repeatedPartners, 1);
}

void PackSplitDepths(MessageBuffer& b, const Hist* histograms) {
  // Entries 1 to 10 are sent and entry 0 is not, so the array must hold at least 11 Hist.
  // zoneDepth always goes as kMaxZones doubles, however few zones are in use.
  for (int s = 1; s <= 10; ++s) {
    const Hist& h = histograms[s];
    const int32_t zones = h.zones;
    b.PackInt(&zones, 1);
    b.PackDouble(h.zoneDepth, kMaxZones);
    b.PackDouble(&h.maxDepth, 1);
    b.PackDouble(&h.minDepth, 1);
  }
}

void UnpackSplitDepths(MessageBuffer& b, Hist* histograms) {
  for (int s = 1; s <= 10; ++s) {
    Hist& h = histograms[s];
    int32_t zones = 0;
    b.UnpackInt(&zones, 1);
    h.zones = zones;
    b.UnpackDouble(h.zoneDepth, kMaxZones);
    b.UnpackDouble(&h.maxDepth, 1);
    b.UnpackDouble(&h.minDepth, 1);
  }
}

}  // namespace morvex
