// The farm in one process: the transport of a master whose workers, or of a
// worker whose master, the caller (a test) plays, so that either side of the
// protocol runs without a daemon. Messages travel as MemoryBuffers, packed
// and unpacked through the same field lists as on the wire; what this process
// sends is shown to the players at once, and when it waits with nothing
// queued the players are asked to act.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "farm/transport.h"

namespace morvex {

class LoopbackTransport final : public Transport {
 public:
  // The master's number; workers are numbered from kFirstWorker on, in start
  // order (a worker of a played master is kFirstWorker).
  static constexpr PeerId kMaster = 1;
  static constexpr PeerId kFirstWorker = 2;

  // The peers the caller plays.
  class Players {
   public:
    virtual ~Players() = default;
    // The master starts `count` workers on `host`: how many start (0: none, the host refuses).
    virtual int Starting(const std::string& /*host*/, int count) { return count; }
    // The workers started, in order (none when the host refused).
    virtual void Started(const std::string& /*host*/, const std::vector<PeerId>& /*ids*/) {}
    // This process sent `payload` with `tag` to `peer` (a copy, to unpack at will).
    virtual void Delivered(PeerId peer, int tag, MemoryBuffer payload) = 0;
    // The master stopped `worker`.
    virtual void Stopped(PeerId /*worker*/) {}
    // This process waits and nothing it wants is queued: post a message, end a peer or stop the worker.
    virtual void Waiting(LoopbackTransport& farm) = 0;
  };

  enum Role { MASTER, WORKER };

  LoopbackTransport(Players& players, Role role) : players_(players), role_(role) {}

  // A played peer's message to this process, queued; the buffer to pack it into.
  MemoryBuffer& Post(PeerId from, int tag);
  // A played peer ends; this process learns it when nothing else it wants is queued.
  void End(PeerId peer);
  // The played master stops this worker's simulation, as a transport whose
  // workers outlive a simulation does.
  void StopThisWorker();

  // The master's workers are `count` fixed ones (numbered from
  // kFirstWorker) instead of those of "load".
  void UseFixedWorld(int count) { fixedWorkers_ = count; }

  bool Finished() const { return finished_; }

  bool IsWorker() const override { return role_ == WORKER; }
  PeerId Parent() const override { return IsWorker() ? kMaster : 0; }
  PeerId Self() const override { return IsWorker() ? kFirstWorker : kMaster; }
  std::string PeerName(PeerId peer) const override { return "w" + std::to_string(peer); }
  std::vector<PeerId> FixedWorkers() const override;
  StartedWorkers StartWorkers(const std::string& host, int count) override;
  MessageBuffer& BeginMessage() override;
  void Send(PeerId peer, int tag) override;
  Incoming Receive(PeerId peer, int tag) override;
  void Stop(const std::vector<PeerId>& workers) override;
  void Finish() override { finished_ = true; }
  [[noreturn]] void Abort(int status) override;
  void StopPeersOnFailure() override;
  std::string WorkerLog() const override { return "the test's log"; }

 private:
  struct Queued {
    int tag = 0;
    PeerId sender = 0;
    PeerId ended = 0;
    bool stopped = false;
    std::unique_ptr<MemoryBuffer> payload;

    bool IsMessage() const { return ended == 0 && !stopped; }
  };

  Players& players_;
  Role role_;
  std::deque<Queued> queue_;
  MemoryBuffer outgoing_;
  PeerId next_ = kFirstWorker;
  bool finished_ = false;
  int fixedWorkers_ = 0;
};

}  // namespace morvex
