// The results messages of workers whose damage message has not come yet,
// each kept in its PVM receive buffer until its batch is whole; a worker has
// at most one batch on its way.
#pragma once

#include <vector>

namespace morvex {

class PendingResults {
 public:
  PendingResults() = default;
  PendingResults(const PendingResults&) = delete;
  PendingResults& operator=(const PendingResults&) = delete;
  ~PendingResults();

  // Keeps the active receive buffer as the results of `tid`.
  void Keep(int tid);

  // Forgets the results of `tid`: a worker that ended took its ion with it.
  void Drop(int tid);

  bool Has(int tid) const;

  // Makes the results of `tid` the active receive buffer, in place of the
  // one active now, which is freed.
  void Activate(int tid);

 private:
  struct Waiting {
    int tid;
    int buffer;
  };
  // Removes the entry of `tid`; its buffer, or 0 when there was none.
  int Take(int tid);

  std::vector<Waiting> waiting_;
};

}  // namespace morvex
