/*
 * Holds at most one results buffer per worker in a vector that is searched in order. Keep first
 * drops any earlier entry for the same worker. Drop is Take with its buffer discarded, so that
 * buffer is destroyed, and Take removes the entry and hands its ownership to the caller.
 */
#include "farm/pending_results.h"

#include <cstddef>

namespace morvex {

void PendingResults::Keep(PeerId worker, std::unique_ptr<MessageBuffer> results) {
  Drop(worker);
  waiting_.push_back({worker, std::move(results)});
}

void PendingResults::Drop(PeerId worker) { Take(worker); }

bool PendingResults::Has(PeerId worker) const {
  for (const Waiting& w : waiting_)
    if (w.worker == worker) return true;
  return false;
}

std::unique_ptr<MessageBuffer> PendingResults::Take(PeerId worker) {
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i].worker != worker) continue;
    std::unique_ptr<MessageBuffer> results = std::move(waiting_[i].results);
    waiting_.erase(waiting_.begin() + static_cast<long>(i));
    return results;
  }
  return nullptr;
}

}  // namespace morvex
