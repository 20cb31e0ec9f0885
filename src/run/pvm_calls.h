// The PVM calls of the farm that never fail in silence: when PVM itself
// fails (its daemon gone) the process ends with PVM's own words, and every
// blocking receive also wakes when a watched task ends.
#pragma once

#include <string>

namespace morvex {

// Exit status of a process whose PVM daemon no longer answers.
constexpr int kPvmFailureStatus = -3;

// Tags of PVM's notices that a watched task has ended: the master watches its
// workers, a worker its master.
constexpr int TAG_WORKER_EXIT = 7;
constexpr int TAG_MASTER_EXIT = 8;

// PVM's text for one of its error codes.
std::string PvmErrorText(int code);

// A task id as PVM writes it, "t40003".
std::string TaskName(int tid);

// Ends the process after a failed PVM call: the call, PVM's text and code.
[[noreturn]] void EndOnPvmFailure(const char* call, int code);

// Asks PVM for a notice `noticeTag` holding `tid` when that task ends; for a
// task already gone the notice comes at once.
void WatchTask(int tid, int noticeTag);

// What a receive brought: a message (now the active receive buffer) or the
// notice that a watched task ended.
struct Received {
  int tag = 0;
  int sender = 0;
  int endedTask = 0;  // the task a notice is about, 0 for a message

  bool IsNotice() const { return endedTask != 0; }
};

// Blocks until a message `tag` (-1: any tag) from `sender` (-1: any task) or
// a notice `noticeTag` arrives; when both wait, the message comes first.
Received ReceiveOrNotice(int sender, int tag, int noticeTag);

// Sends the active send buffer to `tid`. A message to a task that has ended
// is lost without a word (its notice tells the rest).
void Send(int tid, int tag);

}  // namespace morvex
