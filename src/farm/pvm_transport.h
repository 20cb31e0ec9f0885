// The farm over PVM 3: the role from the parent task, workers spawned on the
// hosts of "load" and watched through PVM's notices, messages in PVM buffers
// with the default data encoding (hosts of either byte order), and every
// failed PVM call ending the process with PVM's own words.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "farm/transport.h"

namespace morvex {

// What the workers are started with: this program and its arguments.
struct PvmTransportSetup {
  const char* argv0 = nullptr;
  std::vector<std::string> arguments;  // argv[1] on
  // No farm at all (no input file, or the plot-only mode): the process is
  // the master and PVM is not asked.
  bool standalone = false;
};

class PvmTransport final : public Transport {
 public:
  // Asks PVM for the parent task (unless standalone); a worker moves into its
  // master's folder and watches its master from here on.
  explicit PvmTransport(PvmTransportSetup setup);

  bool IsWorker() const override { return parent_ > 0; }
  PeerId Parent() const override { return parent_; }
  PeerId Self() const override;
  std::string PeerName(PeerId peer) const override;
  StartedWorkers StartWorkers(const std::string& host, int count) override;
  MessageBuffer& BeginMessage() override;
  void Send(PeerId peer, int tag) override;
  Incoming Receive(PeerId peer, int tag) override;
  void Stop(const std::vector<PeerId>& workers) override;
  void Finish() override;
  [[noreturn]] void Abort(int status) override;
  void StopPeersOnFailure() override;
  std::string WorkerLog() const override;

 private:
  // Stops the workers started and leaves the farm.
  void Leave();

  std::string program_;
  std::vector<std::string> arguments_;
  PeerId parent_ = 0;
  bool environmentExported_ = false;
  std::vector<PeerId> started_;
  bool left_ = false;  // the farm is left: no PVM call from here on
  std::unique_ptr<MessageBuffer> send_;  // packs into PVM's active send buffer
};

}  // namespace morvex
