#include "farm/mpi_transport.h"

#include <mpi.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "core/check.h"
#include "core/exit_status.h"

namespace morvex {

namespace {

// Tags of the transport's own messages, beside the farm's; they carry no
// payload. The master releases the workers once its set-up is done, stops a
// worker's simulation (acknowledged, so what the worker sent before is known
// to be over), and finishes the job.
constexpr int TAG_RELEASE = 100;
constexpr int TAG_STOP = 101;
constexpr int TAG_STOP_ACK = 102;
constexpr int TAG_FINISH = 103;

constexpr int kMasterRank = 0;

int RankOf(PeerId peer) { return peer - 1; }
PeerId PeerOf(int rank) { return rank + 1; }

// The longest nap of a waiting rank between looks at its queue (ns): short
// beside an ion, long enough that a waiting master leaves the core to a worker.
constexpr long kLongestNapNs = 200000;
constexpr long kFirstNapNs = 2000;

// The transport of the process, for the end handler, which is called without context.
MpiTransport* gTransport = nullptr;

bool MpiActive() {
  int initialized = 0, finalized = 0;
  MPI_Initialized(&initialized);
  MPI_Finalized(&finalized);
  return initialized && !finalized;
}

// Every end of a rank while the job runs: a failure aborts the job with its
// status (mpirun ends with it and ends every other rank); a normal end leaves
// MPI, the master after ending its workers.
void EndThisRank(int status) {
  if (!MpiActive()) return;
  std::fflush(stdout);
  std::fflush(stderr);
  if (status != 0) MPI_Abort(MPI_COMM_WORLD, status);
  if (gTransport != nullptr) gTransport->Finish();
}

}  // namespace

MpiTransport::MpiTransport(int& argc, char**& argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
  gTransport = this;
  SetEndHandler(EndThisRank);
  if (!IsWorker()) return;
  const Message m = Next(kMasterRank);
  if (m.tag == TAG_FINISH) EndWithTheMaster();
  MORVEX_CHECK_NAMED(m.tag == TAG_RELEASE, "a worker's first message releases it", "mpi_transport.cpp");
}

MpiTransport::~MpiTransport() {
  Finish();
  SetEndHandler(nullptr);
  gTransport = nullptr;
}

std::string MpiTransport::PeerName(PeerId peer) const { return "rank " + std::to_string(RankOf(peer)); }

std::vector<PeerId> MpiTransport::FixedWorkers() const {
  if (size_ < 2) {
    std::cout.flush();
    std::fprintf(stderr,
                 "# Error: this MPI job has one rank, the master, and no worker to simulate ions. Start it "
                 "with more ranks: mpirun -np 3 morvex-mpi INPUT runs two workers.\n");
    EndProcess(kNoWorkerStartedStatus);
  }
  if (!released_) {
    released_ = true;
    for (int rank = 1; rank < size_; ++rank) const_cast<MpiTransport*>(this)->SendControl(rank, TAG_RELEASE);
  }
  std::vector<PeerId> workers;
  for (int rank = 1; rank < size_; ++rank) workers.push_back(PeerOf(rank));
  return workers;
}

StartedWorkers MpiTransport::StartWorkers(const std::string&, int) {
  return {{}, "MPI starts no process: the workers are the ranks of the job"};
}

MessageBuffer& MpiTransport::BeginMessage() {
  send_.Clear();
  return send_;
}

void MpiTransport::Send(PeerId peer, int tag) {
  const std::vector<uint8_t>& bytes = send_.Bytes();
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, RankOf(peer), tag, MPI_COMM_WORLD);
}

void MpiTransport::SendControl(int rank, int tag) { MPI_Send(nullptr, 0, MPI_BYTE, rank, tag, MPI_COMM_WORLD); }

MpiTransport::Message MpiTransport::Next(int rank) {
  const int source = rank < 0 ? MPI_ANY_SOURCE : rank;
  // MPI's blocking receive keeps polling at full speed; a nap between looks
  // leaves the core to the workers on an oversubscribed node.
  long napNs = kFirstNapNs;
  MPI_Status status;
  for (;;) {
    int waiting = 0;
    MPI_Iprobe(source, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
    if (waiting) break;
    const timespec nap{0, napNs};
    nanosleep(&nap, nullptr);
    napNs = std::min(2 * napNs, kLongestNapNs);
  }
  int count = 0;
  MPI_Get_count(&status, MPI_BYTE, &count);
  Message m{status.MPI_TAG, status.MPI_SOURCE, std::vector<uint8_t>(static_cast<size_t>(count))};
  MPI_Recv(m.bytes.data(), count, MPI_BYTE, m.rank, m.tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return m;
}

bool MpiTransport::DroppedAfterStop(const Message& m) {
  const auto owed = acksOwed_.find(m.rank);
  if (owed == acksOwed_.end()) return false;
  if (m.tag == TAG_STOP_ACK && --owed->second == 0) acksOwed_.erase(owed);
  return true;
}

Incoming MpiTransport::Receive(PeerId peer, int tag) {
  const int rank = peer == kAnyPeer ? -1 : RankOf(peer);
  const auto wanted = [&](const Message& m) {
    return (rank < 0 || m.rank == rank) && (tag == kAnyTag || m.tag == tag);
  };
  const auto message = [](Message m) {
    Incoming r;
    r.tag = m.tag;
    r.sender = PeerOf(m.rank);
    r.payload = std::make_unique<PortableBuffer>(std::move(m.bytes));
    return r;
  };
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (!wanted(*it)) continue;
    Message m = std::move(*it);
    held_.erase(it);
    return message(std::move(m));
  }
  for (;;) {
    Message m = Next(rank);
    if (IsWorker() && m.tag == TAG_STOP) {
      // Everything sent before this acknowledgement belongs to the simulation stopped.
      SendControl(kMasterRank, TAG_STOP_ACK);
      held_.clear();
      Incoming r;
      r.sender = kMaster;
      r.stopped = true;
      return r;
    }
    if (IsWorker() && m.tag == TAG_FINISH) EndWithTheMaster();
    if (!IsWorker() && DroppedAfterStop(m)) continue;
    if (wanted(m)) return message(std::move(m));
    held_.push_back(std::move(m));
  }
}

void MpiTransport::Stop(const std::vector<PeerId>& workers) {
  for (PeerId w : workers) {
    SendControl(RankOf(w), TAG_STOP);
    ++acksOwed_[RankOf(w)];
    std::erase_if(held_, [&](const Message& m) { return m.rank == RankOf(w); });
  }
}

void MpiTransport::DrainStopped() {
  while (!acksOwed_.empty()) {
    const Message m = Next(-1);
    if (!DroppedAfterStop(m)) held_.push_back(m);
  }
}

void MpiTransport::Finish() {
  if (finished_ || !MpiActive()) return;
  if (!IsWorker()) {
    if (released_) {
      // A worker may be halfway through an ion: it is stopped, and what it
      // sends until it acknowledges is taken, so no send of it is left hanging.
      std::vector<PeerId> all;
      for (int rank = 1; rank < size_; ++rank) all.push_back(PeerOf(rank));
      Stop(all);
      DrainStopped();
    }
    for (int rank = 1; rank < size_; ++rank) SendControl(rank, TAG_FINISH);
  }
  finished_ = true;
  held_.clear();
  MPI_Finalize();
}

void MpiTransport::EndWithTheMaster() {
  std::cout.flush();
  Finish();
  EndProcess(0);
}

void MpiTransport::Abort(int status) {
  std::cout.flush();
  EndProcess(status);
}

void MpiTransport::StopPeersOnFailure() {
  // The end handler aborts the whole job with the status of the failure.
  std::cout.flush();
}

std::string MpiTransport::WorkerLog() const { return "the standard error of the job (every rank writes there)"; }

}  // namespace morvex
