#include "farm/pvm_transport.h"

#include <pvm3.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/check.h"
#include "core/exit_status.h"
#include "farm/pvm_daemon.h"

// PVM's table of error texts, indexed by minus the code; the header does not
// declare it.
extern "C" char* pvm_errlist[];
extern "C" int pvm_nerr;

namespace morvex {

namespace {

// Tags of PVM's notices that a watched task has ended: the master watches its
// workers, a worker its master.
constexpr int TAG_WORKER_EXIT = 7;
constexpr int TAG_MASTER_EXIT = 8;

// Workers start in the home folder with a bare environment: they take the
// master's folder from this variable, exported to them through PVM.
constexpr const char* kWorkDirVariable = "MORVEX_WORKDIR";

std::string PvmErrorText(int code) {
  if (code < 0 && -code < pvm_nerr && pvm_errlist[-code] != nullptr) return pvm_errlist[-code];
  return "unknown error";
}

// Ends the process after a failed PVM call: the call, PVM's text and code.
[[noreturn]] void EndOnPvmFailure(const char* call, int code) {
  std::cout.flush();
  std::fprintf(stderr,
               "# Error: %s failed: %s (PVM code %d). The PVM daemon of this host has ended or no longer "
               "answers, so the farm cannot go on; start the run again.\n",
               call, PvmErrorText(code).c_str(), code);
  // The daemon is gone: no peer can be told any more.
  SetFatalHook(nullptr);
  EndProcess(kPvmFailureStatus);
}

// Asks PVM for a notice `noticeTag` holding `tid` when that task ends; for a
// task already gone the notice comes at once.
void WatchTask(int tid, int noticeTag) {
  const int rc = pvm_notify(PvmTaskExit, noticeTag, 1, &tid);
  if (rc < 0) EndOnPvmFailure("pvm_notify", rc);
}

// Why a spawn started nothing, in PVM's terms.
std::string SpawnErrorText(int code, const std::string& program) {
  switch (code) {
    case PvmOutOfRes: return "Out of resources";
    case PvmSysErr: return "pvmd not responding";
    case PvmNoMem: return "Not enough memory on host";
    case PvmNoFile: return "Specified executable cannot be found:\n" + program;
    case PvmNoHost: return "Unknown host";
    case PvmBadParam: return "Invalid argument";
    default: return "Error " + std::to_string(code);
  }
}

// Absolute path of the running program: PVM does not search relative names.
std::string ExecutablePath(const char* argv0) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n > 0) {
    buffer[n] = 0;
    return buffer;
  }
  return argv0 != nullptr ? argv0 : "";
}

// Workers see the master's folder and table folders.
void ExportEnvironmentToWorkers() {
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) != nullptr) setenv(kWorkDirVariable, cwd, 1);
  std::string exported = std::string(kWorkDirVariable) + ":TABLES3DDIR:EDTDIR";
  if (const char* old = std::getenv("PVM_EXPORT"); old != nullptr && *old != 0) exported += std::string(":") + old;
  setenv("PVM_EXPORT", exported.c_str(), 1);
}

// A PVM message: packing goes into the active send buffer; unpacking reads
// the receive buffer this object owns (made active for the call), or the
// active one when it owns none. A received message is detached from PVM's
// active slot, which the next pvm_recv would free, so that the master can
// keep a batch's results while it waits for the batch's damage message.
class PvmBuffer final : public MessageBuffer {
 public:
  explicit PvmBuffer(int receiveBuffer = 0) : receiveBuffer_(receiveBuffer) {}
  ~PvmBuffer() override {
    if (receiveBuffer_ <= 0) return;
    if (pvm_getrbuf() == receiveBuffer_) pvm_setrbuf(0);
    pvm_freebuf(receiveBuffer_);
  }
  PvmBuffer(const PvmBuffer&) = delete;
  PvmBuffer& operator=(const PvmBuffer&) = delete;

  // PVM's calls take non-const pointers even when packing.
  void PackInt(const int32_t* v, int n) override { pvm_pkint(const_cast<int*>(v), n, 1); }
  void PackShort(const int16_t* v, int n) override { pvm_pkshort(const_cast<short*>(v), n, 1); }
  void PackULong(const uint32_t* v, int n) override {
    for (int i = 0; i < n; ++i) {
      unsigned long w = v[i];
      pvm_pkulong(&w, 1, 1);
    }
  }
  void PackByte(const uint8_t* v, int n) override {
    pvm_pkbyte(reinterpret_cast<char*>(const_cast<uint8_t*>(v)), n, 1);
  }
  void PackFloat(const float* v, int n) override { pvm_pkfloat(const_cast<float*>(v), n, 1); }
  void PackDouble(const double* v, int n) override { pvm_pkdouble(const_cast<double*>(v), n, 1); }
  void UnpackInt(int32_t* v, int n) override {
    Activate();
    pvm_upkint(v, n, 1);
  }
  void UnpackShort(int16_t* v, int n) override {
    Activate();
    pvm_upkshort(v, n, 1);
  }
  void UnpackULong(uint32_t* v, int n) override {
    Activate();
    for (int i = 0; i < n; ++i) {
      unsigned long w = 0;
      pvm_upkulong(&w, 1, 1);
      v[i] = static_cast<uint32_t>(w);
    }
  }
  void UnpackByte(uint8_t* v, int n) override {
    Activate();
    pvm_upkbyte(reinterpret_cast<char*>(v), n, 1);
  }
  void UnpackFloat(float* v, int n) override {
    Activate();
    pvm_upkfloat(v, n, 1);
  }
  void UnpackDouble(double* v, int n) override {
    Activate();
    pvm_upkdouble(v, n, 1);
  }

 private:
  void Activate() {
    if (receiveBuffer_ > 0 && pvm_getrbuf() != receiveBuffer_) pvm_setrbuf(receiveBuffer_);
  }

  int receiveBuffer_;
};

// The notice tag for MessageOrNotice: pvm_recvf takes a plain function, with no context.
int gNoticeTag = 0;

// Ranks the waiting messages for pvm_recv: the wanted message above a notice,
// so that a batch already on its way is taken before its sender's end.
int MessageOrNotice(int bufid, int sender, int tag) {
  int bytes = 0, messageTag = 0, source = 0;
  if (pvm_bufinfo(bufid, &bytes, &messageTag, &source) < 0) return 0;
  if ((tag == -1 || messageTag == tag) && (sender == -1 || source == sender)) return 3;
  if (messageTag == gNoticeTag) return 2;
  return 0;
}

// Messages between master and workers go task to task over their own
// sockets instead of through the daemons: two hops fewer per message, which
// is most of a one-ion batch's cost.
void RouteDirect() { pvm_setopt(PvmRoute, PvmRouteDirect); }

}  // namespace

PvmTransport::PvmTransport(PvmTransportSetup setup)
    : program_(ExecutablePath(setup.argv0)), arguments_(std::move(setup.arguments)), send_(new PvmBuffer) {
  // A worker always gets the input file name; without one there is no role to
  // ask PVM about, and the reader's message is all the user needs.
  const int parent = setup.standalone ? PvmNoParent : ParentTask();
  parent_ = parent > 0 ? parent : 0;
  if (!IsWorker()) return;
  RouteDirect();
  if (const char* dir = std::getenv(kWorkDirVariable); dir != nullptr && chdir(dir) != 0) {
    std::perror(dir);
  }
  // Watched from the start: a master that ends while the tables are built
  // leaves its notice waiting for the first receive.
  WatchTask(parent_, TAG_MASTER_EXIT);
}

PeerId PvmTransport::Self() const { return pvm_mytid(); }

std::string PvmTransport::PeerName(PeerId peer) const {
  char name[16];
  std::snprintf(name, sizeof(name), "t%x", static_cast<unsigned int>(peer));
  return name;
}

StartedWorkers PvmTransport::StartWorkers(const std::string& host, int count) {
  if (!environmentExported_) {
    ExportEnvironmentToWorkers();
    environmentExported_ = true;
  }
  EnsurePvmDaemon();
  RouteDirect();
  std::vector<char*> args;
  for (const std::string& a : arguments_) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<int> tids(static_cast<size_t>(count > 0 ? count : 1), 0);
  const int n = pvm_spawn(const_cast<char*>(program_.c_str()), args.data(), PvmTaskHost,
                          const_cast<char*>(host.c_str()), count, tids.data());
  StartedWorkers started;
  if (n <= 0) {
    started.error = SpawnErrorText(n < 0 ? n : tids[0], program_);
    return started;
  }
  for (int i = 0; i < n; ++i) {
    if (tids[i] <= 0) continue;
    started.ids.push_back(tids[i]);
    started_.push_back(tids[i]);
    WatchTask(tids[i], TAG_WORKER_EXIT);
  }
  return started;
}

MessageBuffer& PvmTransport::BeginMessage() {
  pvm_initsend(PvmDataDefault);
  return *send_;
}

void PvmTransport::Send(PeerId peer, int tag) {
  const int rc = pvm_send(peer, tag);
  if (rc < 0 && rc != PvmNoTask) EndOnPvmFailure("pvm_send", rc);
}

Incoming PvmTransport::Receive(PeerId peer, int tag) {
  const int noticeTag = IsWorker() ? TAG_MASTER_EXIT : TAG_WORKER_EXIT;
  // A kept message must not be the active buffer, which pvm_recv frees.
  pvm_setrbuf(0);
  gNoticeTag = noticeTag;
  // The header declares the result of pvm_recvf wrongly; it is the matcher it replaces.
  using Matcher = int (*)(int, int, int);
  const Matcher previous = reinterpret_cast<Matcher>(reinterpret_cast<void (*)()>(pvm_recvf(MessageOrNotice)));
  const int bufid = pvm_recv(peer, tag);
  pvm_recvf(previous);
  if (bufid < 0) EndOnPvmFailure("pvm_recv", bufid);
  Incoming r;
  int bytes = 0;
  pvm_bufinfo(bufid, &bytes, &r.tag, &r.sender);
  if (r.tag == noticeTag && tag != noticeTag) {
    pvm_upkint(&r.ended, 1, 1);
    pvm_setrbuf(0);
    pvm_freebuf(bufid);
    return r;
  }
  pvm_setrbuf(0);
  r.payload = std::make_unique<PvmBuffer>(bufid);
  return r;
}

void PvmTransport::Stop(const std::vector<PeerId>& workers) {
  for (PeerId tid : workers) {
    // A stopped worker would hold the termination signal pending for ever.
    pvm_sendsig(tid, SIGCONT);
    pvm_kill(tid);
  }
}

void PvmTransport::Finish() {
  left_ = true;
  pvm_exit();
}

void PvmTransport::Leave() {
  left_ = true;
  Stop(started_);
  pvm_exit();
}

void PvmTransport::Abort(int status) {
  std::cout.flush();
  if (!left_) Leave();
  EndProcess(status);
}

void PvmTransport::StopPeersOnFailure() {
  // Before the first start the process may not even be enrolled: nothing to tell.
  if (left_ || started_.empty()) return;
  std::cout.flush();
  Leave();
}

std::string PvmTransport::WorkerLog() const {
  const char* tmp = std::getenv("PVM_TMP");
  return "the PVM log " + std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pvml." +
         std::to_string(getuid());
}

}  // namespace morvex
