// The farm in one process: the master's transport with its workers played by
// the caller (a test), so that the master's side of the protocol runs without
// a daemon. Messages travel as MemoryBuffers, packed and unpacked through the
// same field lists as on the wire; what the master sends is shown to the
// workers at once, and when the master waits with nothing queued the workers
// are asked to act.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "run/transport.h"

namespace morvex {

class LoopbackTransport final : public Transport {
 public:
  // The master's number; workers are numbered from kFirstWorker on, in start order.
  static constexpr PeerId kMaster = 1;
  static constexpr PeerId kFirstWorker = 2;
  // Status of a master that waits for a message no worker will ever send.
  static constexpr int kDeadlockStatus = 70;

  class Workers {
   public:
    virtual ~Workers() = default;
    // The master starts `count` workers on `host`: how many start (0: none, the host refuses).
    virtual int Starting(const std::string& host, int count) = 0;
    // The workers started, in order (none when the host refused).
    virtual void Started(const std::string& host, const std::vector<PeerId>& ids) = 0;
    // The master sent `payload` with `tag` to `worker` (a copy, to unpack at will).
    virtual void Delivered(PeerId worker, int tag, MemoryBuffer payload) = 0;
    // The master stopped `worker`.
    virtual void Stopped(PeerId worker) = 0;
    // The master waits and nothing it wants is queued: post a message or end a worker.
    virtual void Waiting(LoopbackTransport& farm) = 0;
  };

  explicit LoopbackTransport(Workers& workers) : workers_(workers) {}

  // A worker's message to the master, queued; the buffer to pack it into.
  MemoryBuffer& Post(PeerId worker, int tag);
  // A worker ends; the master learns it when nothing else it wants is queued.
  void End(PeerId worker);

  bool Finished() const { return finished_; }

  bool IsWorker() const override { return false; }
  PeerId Parent() const override { return 0; }
  PeerId Self() const override { return kMaster; }
  std::string PeerName(PeerId peer) const override { return "w" + std::to_string(peer); }
  StartedWorkers StartWorkers(const std::string& host, int count) override;
  MessageBuffer& BeginMessage() override;
  void Send(PeerId peer, int tag) override;
  Incoming Receive(PeerId peer, int tag) override;
  void Stop(const std::vector<PeerId>& workers) override;
  void Finish() override { finished_ = true; }
  [[noreturn]] void Abort(int status) override;
  std::string WorkerLog() const override { return "the test's log"; }

 private:
  struct Queued {
    int tag = 0;
    PeerId sender = 0;
    PeerId ended = 0;
    std::unique_ptr<MemoryBuffer> payload;
  };

  Workers& workers_;
  std::deque<Queued> queue_;
  MemoryBuffer outgoing_;
  PeerId next_ = kFirstWorker;
  bool finished_ = false;
};

}  // namespace morvex
