// The one road between the master and its workers: who this process is, the
// start of workers on a host, tagged messages packed through MessageBuffer,
// the end of a watched peer, the stop of the workers and the abort of the
// farm. PVM carries the farm in a run; a loopback in memory carries it in the
// tests. A transport over a fixed world of processes (ranks that are never
// spawned and whose death ends the job) fits the same calls: it names its
// workers in FixedWorkers instead of starting any, a stop ends the workers'
// simulation without ending them, and a rank that dies makes the transport
// abort instead of reporting an end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "farm/messages.h"

namespace morvex {

// A process of the farm in the transport's own numbering (a PVM task id, a
// rank); always positive.
using PeerId = int;

// Receive from any peer, or with any tag.
constexpr PeerId kAnyPeer = -1;
constexpr int kAnyTag = -1;

// What a start of workers on one host gave.
struct StartedWorkers {
  std::vector<PeerId> ids;  // the workers started, each watched, in start order
  std::string error;        // why none started, in the transport's words; empty when some did
};

// What a receive brought: a message with its payload, the end of a watched
// peer, or (to a worker of a transport whose workers outlive a simulation)
// the master's stop of this worker's simulation; the last two carry no
// payload.
struct Incoming {
  int tag = 0;
  PeerId sender = 0;
  PeerId ended = 0;  // the peer whose end this reports; 0 for a message
  bool stopped = false;
  std::unique_ptr<MessageBuffer> payload;

  bool IsEnd() const { return ended != 0; }
};

class Transport {
 public:
  virtual ~Transport() = default;

  // The role: a worker has the master that started it as its parent, which
  // it watches from the start; the master has none.
  virtual bool IsWorker() const = 0;
  virtual PeerId Parent() const = 0;

  // This process in the transport's numbering.
  virtual PeerId Self() const = 0;

  // A peer as messages to the user name it.
  virtual std::string PeerName(PeerId peer) const = 0;

  // Master: the workers of a fixed world, started with the job and kept for
  // every simulation; empty when workers are started on the hosts of "load".
  virtual std::vector<PeerId> FixedWorkers() const { return {}; }

  // Master: starts `count` workers on `host`, with this program and its
  // arguments; Receive reports the end of each.
  virtual StartedWorkers StartWorkers(const std::string& host, int count) = 0;

  // Begins a fresh outgoing message; its items are packed into the buffer
  // returned, which stays valid until the next BeginMessage.
  virtual MessageBuffer& BeginMessage() = 0;

  // Sends the message begun last to `peer` with `tag`. A message to a peer
  // that has ended is lost without a word: its end tells the rest.
  virtual void Send(PeerId peer, int tag) = 0;

  // Blocks until a message `tag` (kAnyTag) from `peer` (kAnyPeer) comes, or
  // the end of a watched peer (or a stop); when both wait, the message comes
  // first, so a batch already on its way is taken before its sender's end.
  virtual Incoming Receive(PeerId peer, int tag) = 0;

  // Master: stops these workers, also one that is stopped (SIGSTOP). Over
  // PVM they end; workers that outlive a simulation get `stopped` instead
  // and wait for the seeds of the next. Messages they sent before the stop
  // may still arrive: the master drops those of a worker it no longer runs,
  // so a transport that hands the same worker to the next simulation must
  // not deliver them after the stop.
  virtual void Stop(const std::vector<PeerId>& workers) = 0;

  // Leaves the farm at a normal end.
  virtual void Finish() = 0;

  // A fatal error (its message already written): stops the peers this
  // process started, leaves the farm and ends the process with `status`.
  [[noreturn]] virtual void Abort(int status) = 0;

  // A fatal error elsewhere in the program, which is about to end this
  // process: stops the workers this process started, if any, and leaves the
  // farm. The farm installs it as the fatal hook; nothing once the farm is
  // left.
  virtual void StopPeersOnFailure() = 0;

  // Where the workers' own messages end up, for a message to the user
  // ("the PVM log /tmp/pvml.0").
  virtual std::string WorkerLog() const = 0;
};

}  // namespace morvex
