// The results messages of workers whose damage message has not come yet,
// each kept whole until its batch is; a worker has at most one batch on its
// way.
#pragma once

#include <memory>
#include <vector>

#include "farm/transport.h"

namespace morvex {

class PendingResults {
 public:
  // Keeps `results` as the results of `worker`, in place of any kept before.
  void Keep(PeerId worker, std::unique_ptr<MessageBuffer> results);

  // Forgets the results of `worker`: a worker that ended took its ion with it.
  void Drop(PeerId worker);

  bool Has(PeerId worker) const;

  // Hands over the results of `worker` (null when none are kept).
  std::unique_ptr<MessageBuffer> Take(PeerId worker);

 private:
  struct Waiting {
    PeerId worker;
    std::unique_ptr<MessageBuffer> results;
  };

  std::vector<Waiting> waiting_;
};

}  // namespace morvex
