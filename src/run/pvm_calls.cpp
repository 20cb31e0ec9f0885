#include "run/pvm_calls.h"

#include <pvm3.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

// PVM's table of error texts, indexed by minus the code; the header does not
// declare it.
extern "C" char* pvm_errlist[];
extern "C" int pvm_nerr;

namespace morvex {

namespace {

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

}  // namespace

std::string PvmErrorText(int code) {
  if (code < 0 && -code < pvm_nerr && pvm_errlist[-code] != nullptr) return pvm_errlist[-code];
  return "unknown error";
}

std::string TaskName(int tid) {
  char name[16];
  std::snprintf(name, sizeof(name), "t%x", static_cast<unsigned int>(tid));
  return name;
}

void EndOnPvmFailure(const char* call, int code) {
  std::cout.flush();
  std::fprintf(stderr,
               "# Error: %s failed: %s (PVM code %d). The PVM daemon of this host has ended or no longer "
               "answers, so the farm cannot go on; start the run again.\n",
               call, PvmErrorText(code).c_str(), code);
  std::exit(kPvmFailureStatus);
}

void WatchTask(int tid, int noticeTag) {
  const int rc = pvm_notify(PvmTaskExit, noticeTag, 1, &tid);
  if (rc < 0) EndOnPvmFailure("pvm_notify", rc);
}

Received ReceiveOrNotice(int sender, int tag, int noticeTag) {
  gNoticeTag = noticeTag;
  // The header declares the result of pvm_recvf wrongly; it is the matcher it replaces.
  using Matcher = int (*)(int, int, int);
  const Matcher previous = reinterpret_cast<Matcher>(reinterpret_cast<void (*)()>(pvm_recvf(MessageOrNotice)));
  const int bufid = pvm_recv(sender, tag);
  pvm_recvf(previous);
  if (bufid < 0) EndOnPvmFailure("pvm_recv", bufid);
  Received r;
  int bytes = 0;
  pvm_bufinfo(bufid, &bytes, &r.tag, &r.sender);
  if (r.tag == noticeTag && tag != noticeTag) pvm_upkint(&r.endedTask, 1, 1);
  return r;
}

void Send(int tid, int tag) {
  const int rc = pvm_send(tid, tag);
  if (rc < 0 && rc != PvmNoTask) EndOnPvmFailure("pvm_send", rc);
}

}  // namespace morvex
