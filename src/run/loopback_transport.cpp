/*
 * Implements the master's side of the in-process farm. Workers' traffic waits in one queue: either
 * a message carrying a tag, a sender and its own buffer, or an end marker carrying the ended
 * worker's id. Post and End fill the queue. Receive drains it and calls the Workers callback when
 * nothing in it matches.
 */
#include "run/loopback_transport.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace morvex {

MemoryBuffer& LoopbackTransport::Post(PeerId worker, int tag) {
  // The payload is owned through a unique_ptr so Receive can move it out to the caller before the
  // entry is erased.
  queue_.push_back({tag, worker, 0, std::make_unique<MemoryBuffer>()});
  return *queue_.back().payload;
}

void LoopbackTransport::End(PeerId worker) { queue_.push_back({0, 0, worker, nullptr}); }

StartedWorkers LoopbackTransport::StartWorkers(const std::string& host, int count) {
  StartedWorkers started;
  const int n = workers_.Starting(host, count);
  // Ids continue from next_, so workers started on different hosts never share a number.
  for (int i = 0; i < n; ++i) started.ids.push_back(next_++);
  if (started.ids.empty()) started.error = "Unknown host";
  workers_.Started(host, started.ids);
  return started;
}

MessageBuffer& LoopbackTransport::BeginMessage() {
  // Resetting the buffer keeps fields of the previous message out of the new one.
  outgoing_ = MemoryBuffer();
  return outgoing_;
}

void LoopbackTransport::Send(PeerId peer, int tag) { workers_.Delivered(peer, tag, outgoing_); }

Incoming LoopbackTransport::Receive(PeerId peer, int tag) {
  for (;;) {
    // As on the wire: the wanted message in arrival order, above any end.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->ended != 0 || (peer != kAnyPeer && it->sender != peer) || (tag != kAnyTag && it->tag != tag)) continue;
      Incoming r{it->tag, it->sender, 0, std::move(it->payload)};
      queue_.erase(it);
      return r;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->ended == 0) continue;
      Incoming r{0, 0, it->ended, nullptr};
      queue_.erase(it);
      return r;
    }
    const size_t before = queue_.size();
    workers_.Waiting(*this);
    // If Waiting neither posted a message nor ended a worker, the next pass would see the same
    // queue and spin forever, so the run stops with kDeadlockStatus.
    if (queue_.size() == before) {
      std::cout.flush();
      std::fprintf(stderr, "# Error: the master waits for a message that none of its workers will send.\n");
      Abort(kDeadlockStatus);
    }
  }
}

void LoopbackTransport::Stop(const std::vector<PeerId>& workers) {
  for (PeerId w : workers) workers_.Stopped(w);
}

void LoopbackTransport::Abort(int status) {
  std::cout.flush();
  std::exit(status);
}

}  // namespace morvex
