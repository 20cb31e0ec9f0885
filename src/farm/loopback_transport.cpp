/*
 * Holds the messages, ends and stops of the played peers in one queue. Receive takes the first
 * queued message matching the peer and tag, else the first end or stop, else lets the players act.
 * What this process sends goes straight to the players.
 */
#include "farm/loopback_transport.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/check.h"
#include "core/exit_status.h"

namespace morvex {

MemoryBuffer& LoopbackTransport::Post(PeerId from, int tag) {
  queue_.push_back({tag, from, 0, false, std::make_unique<MemoryBuffer>()});
  return *queue_.back().payload;
}

void LoopbackTransport::End(PeerId peer) { queue_.push_back({0, 0, peer, false, nullptr}); }

void LoopbackTransport::StopThisWorker() { queue_.push_back({0, 0, 0, true, nullptr}); }

std::vector<PeerId> LoopbackTransport::FixedWorkers() const {
  std::vector<PeerId> ids;
  for (int i = 0; i < fixedWorkers_; ++i) ids.push_back(kFirstWorker + i);
  return ids;
}

StartedWorkers LoopbackTransport::StartWorkers(const std::string& host, int count) {
  StartedWorkers started;
  const int n = players_.Starting(host, count);
  // Ids go on from the last host's, so they stay distinct and in start order: hosts of 3 and then
  // 2 workers get 2, 3, 4 and then 5, 6.
  for (int i = 0; i < n; ++i) started.ids.push_back(next_++);
  if (started.ids.empty()) started.error = "Unknown host";
  players_.Started(host, started.ids);
  return started;
}

MessageBuffer& LoopbackTransport::BeginMessage() {
  // Each message starts from an empty buffer; Delivered takes it by value, so the players keep
  // their own copy.
  outgoing_ = MemoryBuffer();
  return outgoing_;
}

void LoopbackTransport::Send(PeerId peer, int tag) { players_.Delivered(peer, tag, outgoing_); }

Incoming LoopbackTransport::Receive(PeerId peer, int tag) {
  for (;;) {
    // As on the wire: the wanted message in arrival order, above any end or stop.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (!it->IsMessage() || (peer != kAnyPeer && it->sender != peer) || (tag != kAnyTag && it->tag != tag)) {
        continue;
      }
      Incoming r{it->tag, it->sender, 0, false, std::move(it->payload)};
      queue_.erase(it);
      return r;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->IsMessage()) continue;
      Incoming r{0, 0, it->ended, it->stopped, nullptr};
      queue_.erase(it);
      return r;
    }
    // When the players queue nothing while this process waits, no later turn could bring the
    // wanted message either, so the run ends with the deadlock status.
    const size_t before = queue_.size();
    players_.Waiting(*this);
    if (queue_.size() == before) {
      std::cout.flush();
      std::fprintf(stderr, "# Error: the %s waits for a message that none of its peers will send.\n", IsWorker() ? "worker" : "master");
      Abort(kDeadlockStatus);
    }
  }
}

void LoopbackTransport::Stop(const std::vector<PeerId>& workers) {
  for (PeerId w : workers) players_.Stopped(w);
}

void LoopbackTransport::Abort(int status) {
  std::cout.flush();
  EndProcess(status);
}

// The players live in this process and end with it.
void LoopbackTransport::StopPeersOnFailure() { std::cout.flush(); }

}  // namespace morvex
