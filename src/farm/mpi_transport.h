// The farm over MPI: a fixed world of ranks started together by mpirun or
// srun. Rank 0 is the master, every other rank a worker that stays for all
// the simulations of the input; messages travel as PortableBuffers (one byte
// order on the wire), and every end of a rank goes through MPI, so that an
// error on any rank ends the whole job with its status.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "farm/portable_buffer.h"
#include "farm/transport.h"

namespace morvex {

class MpiTransport final : public Transport {
 public:
  // Joins the job. A worker then waits until the master has read the input
  // and set up its run (so an input error is reported once, by the master),
  // and ends with status 0 when the master finishes without needing it.
  MpiTransport(int& argc, char**& argv);
  ~MpiTransport() override;
  MpiTransport(const MpiTransport&) = delete;
  MpiTransport& operator=(const MpiTransport&) = delete;

  // Peers are numbered rank + 1, so that every id is positive.
  static constexpr PeerId kMaster = 1;

  bool IsWorker() const override { return rank_ > 0; }
  PeerId Parent() const override { return IsWorker() ? kMaster : 0; }
  PeerId Self() const override { return rank_ + 1; }
  std::string PeerName(PeerId peer) const override;
  // Every rank but 0. The first call lets the workers begin their own
  // start-up. A job of one rank has no worker: the master ends it (-1).
  std::vector<PeerId> FixedWorkers() const override;
  StartedWorkers StartWorkers(const std::string& host, int count) override;
  MessageBuffer& BeginMessage() override;
  void Send(PeerId peer, int tag) override;
  Incoming Receive(PeerId peer, int tag) override;
  // Ends the workers' simulation; each acknowledges, and what it sent before
  // its acknowledgement is dropped, so the next simulation sees none of it.
  void Stop(const std::vector<PeerId>& workers) override;
  // Master: waits until every worker is idle, ends them and leaves MPI.
  // Worker: leaves MPI.
  void Finish() override;
  [[noreturn]] void Abort(int status) override;
  void StopPeersOnFailure() override;
  std::string WorkerLog() const override;

 private:
  struct Message {
    int tag = 0;
    int rank = 0;
    std::vector<uint8_t> bytes;
  };

  // Blocks, without holding a core, until a message from `rank` (or any)
  // comes, and takes it.
  Message Next(int rank);
  void SendControl(int rank, int tag);
  // A worker: the master ended the job normally; leave MPI and end with 0.
  [[noreturn]] void EndWithTheMaster();
  // Master: takes messages until no stopped worker owes an acknowledgement.
  void DrainStopped();
  // Master: a message of a worker that is being stopped is dropped; true
  // when `m` was one (its acknowledgement included).
  bool DroppedAfterStop(const Message& m);

  int rank_ = 0;
  int size_ = 1;
  mutable bool released_ = false;  // master: the workers have been told to start up
  bool finished_ = false;
  std::map<int, int> acksOwed_;  // master: rank -> stops not yet acknowledged
  std::deque<Message> held_;     // received, not yet asked for
  PortableBuffer send_;
};

}  // namespace morvex
