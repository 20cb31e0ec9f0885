/*
 * Holds workers' PVM receive buffers aside, each paired with its task id. They stay owned here
 * until Activate, Drop or the destructor frees them.
 */
#include "run/pending_results.h"

#include <pvm3.h>

#include <cstddef>

namespace morvex {

PendingResults::~PendingResults() {
  for (const Waiting& w : waiting_) pvm_freebuf(w.buffer);
}

void PendingResults::Keep(int tid) {
  Drop(tid);
  // pvm_setrbuf(0) detaches the active receive buffer and returns its id; the Drop above keeps at
  // most one entry per tid.
  waiting_.push_back({tid, pvm_setrbuf(0)});
}

void PendingResults::Drop(int tid) {
  if (const int buffer = Take(tid); buffer > 0) pvm_freebuf(buffer);
}

bool PendingResults::Has(int tid) const {
  for (const Waiting& w : waiting_)
    if (w.tid == tid) return true;
  return false;
}

void PendingResults::Activate(int tid) {
  // The buffer that was active until now is returned by pvm_setrbuf and freed.
  if (const int buffer = Take(tid); buffer > 0) pvm_freebuf(pvm_setrbuf(buffer));
}

int PendingResults::Take(int tid) {
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i].tid != tid) continue;
    const int buffer = waiting_[i].buffer;
    waiting_.erase(waiting_.begin() + static_cast<long>(i));
    return buffer;
  }
  return 0;
}

}  // namespace morvex
