// The payloads that master and workers exchange, packed item by item behind
// one small buffer interface: each transport's own buffer on the wire, an
// in-memory buffer in the loopback and the tests, so the field order is the
// same in all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "core/list.h"
#include "output/hist.h"
#include "output/varhst.h"
#include "simulation/batch_increments.h"
#include "target/damage_profile.h"

namespace morvex {

// Message tags.
constexpr int TAG_RESULTS = 1;
constexpr int TAG_SPLIT_DEPTHS = 2;
constexpr int TAG_SEEDS = 4;
constexpr int TAG_DAMAGE_BATCH = 5;
constexpr int TAG_DAMAGE_PROFILE = 6;

// Typed pack and unpack calls of one message, each with a count and stride 1.
class MessageBuffer {
 public:
  virtual ~MessageBuffer() = default;
  virtual void PackInt(const int32_t* v, int n) = 0;
  virtual void PackShort(const int16_t* v, int n) = 0;
  virtual void PackULong(const uint32_t* v, int n) = 0;
  virtual void PackByte(const uint8_t* v, int n) = 0;
  virtual void PackFloat(const float* v, int n) = 0;
  virtual void PackDouble(const double* v, int n) = 0;
  virtual void UnpackInt(int32_t* v, int n) = 0;
  virtual void UnpackShort(int16_t* v, int n) = 0;
  virtual void UnpackULong(uint32_t* v, int n) = 0;
  virtual void UnpackByte(uint8_t* v, int n) = 0;
  virtual void UnpackFloat(float* v, int n) = 0;
  virtual void UnpackDouble(double* v, int n) = 0;
};

// A message held in memory: every item keeps its type, and an unpack of the
// wrong type or count ends the run, so a reordered field shows at once.
class MemoryBuffer final : public MessageBuffer {
 public:
  enum Kind : uint8_t { INT, SHORT, ULONG, BYTE, FLOAT, DOUBLE };
  struct Item {
    Kind kind;
    int count;
    std::vector<double> values;
  };

  void PackInt(const int32_t* v, int n) override { Put(INT, v, n); }
  void PackShort(const int16_t* v, int n) override { Put(SHORT, v, n); }
  void PackULong(const uint32_t* v, int n) override { Put(ULONG, v, n); }
  void PackByte(const uint8_t* v, int n) override { Put(BYTE, v, n); }
  void PackFloat(const float* v, int n) override { Put(FLOAT, v, n); }
  void PackDouble(const double* v, int n) override { Put(DOUBLE, v, n); }
  void UnpackInt(int32_t* v, int n) override { Get(INT, v, n); }
  void UnpackShort(int16_t* v, int n) override { Get(SHORT, v, n); }
  void UnpackULong(uint32_t* v, int n) override { Get(ULONG, v, n); }
  void UnpackByte(uint8_t* v, int n) override { Get(BYTE, v, n); }
  void UnpackFloat(float* v, int n) override { Get(FLOAT, v, n); }
  void UnpackDouble(double* v, int n) override { Get(DOUBLE, v, n); }

  const std::vector<Item>& Items() const { return items_; }
  bool Exhausted() const { return next_ == items_.size(); }

 private:
  template <class T>
  void Put(Kind kind, const T* v, int n) {
    Item item{kind, n, {}};
    for (int i = 0; i < n; ++i) item.values.push_back(static_cast<double>(v[i]));
    items_.push_back(item);
  }
  template <class T>
  void Get(Kind kind, T* v, int n) {
    MORVEX_CHECK_NAMED(next_ < items_.size() && items_[next_].kind == kind && items_[next_].count == n,
                       "unpacked item matches the packed one", "messages.h");
    for (int i = 0; i < n; ++i) v[i] = static_cast<T>(items_[next_].values[i]);
    ++next_;
  }

  std::vector<Item> items_;
  size_t next_ = 0;
};

// Seeds of a worker and the 0-based index of its simulation.
void PackSeeds(MessageBuffer& b, int seed1, int seed2, int index);
void UnpackSeeds(MessageBuffer& b, int& seed1, int& seed2, int& index);

// One finished particle, field by field.
void PackAtom(MessageBuffer& b, const Atom& a);
void UnpackAtom(MessageBuffer& b, Atom& a);

// The count, then every record in list order; unpacking appends to `results`.
void PackResults(MessageBuffer& b, List<Atom>& results);
int UnpackResults(MessageBuffer& b, List<Atom>& results);

// With IonsPerBatch above 1 a batch carries its number of ions first (`count`,
// at most ionsPerBatch), then the results of each ion as above; with 1 it is
// the results alone.
void BeginBatchOfIons(MessageBuffer& b, int ionsPerBatch, int count);
// Unpacks a batch of up to `ionsPerBatch` ions into ions[0..], each list
// emptied first; returns the number of ions.
int UnpackBatchOfIons(MessageBuffer& b, int ionsPerBatch, List<Atom>* ions);
// With IonsPerBatch above 1 the master's damage profile reply ends with the
// ions the simulation still needs, so that no worker's next batch is larger;
// with 1 nothing is added. The unpacked count is `ionsPerBatch` when absent.
void PackIonsStillNeeded(MessageBuffer& b, int ionsPerBatch, int stillNeeded);
int UnpackIonsStillNeeded(MessageBuffer& b, int ionsPerBatch);

void PackVarHst(MessageBuffer& b, const VarHst& h);
void UnpackVarHst(MessageBuffer& b, VarHst& h);

// The damage message of a batch: the two carried profiles, then what the
// batch added (defect density, displacement counts, partner counts).
// Unpacking replaces the carried profiles and fills `increments`.
void PackDamageBatch(MessageBuffer& b, const DamageProfile& damage, const BatchIncrements& increments);
void UnpackDamageBatch(MessageBuffer& b, DamageProfile& damage, BatchIncrements& increments);

// The splitting thresholds of the species histograms 1 to 10; unpacking
// replaces only those four fields of each.
void PackSplitDepths(MessageBuffer& b, const Hist* histograms);
void UnpackSplitDepths(MessageBuffer& b, Hist* histograms);

}  // namespace morvex
