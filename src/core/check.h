// Consistency conditions of the program: a broken one ends the run with the
// condition and the source file named, and a fixed exit status (no core dump).
#pragma once

namespace morvex {

// Exit status of a failed internal consistency condition.
constexpr int kConsistencyStatus = 303;

[[noreturn]] void ConsistencyFailure(const char* condition, const char* file);

// Ends the process with a message on standard error and the given status.
[[noreturn]] void Fatal(int status, const char* message);

// Ends the process with the given status, its message already written.
[[noreturn]] void EndProcess(int status);

// What EndProcess does instead of exiting: a harness that runs the input stage
// in-process (the fuzz target) installs one that unwinds to it. It must not
// return; nullptr restores the exit.
using EndHandler = void (*)(int status);
void SetEndHandler(EndHandler handler);

}  // namespace morvex

#define MORVEX_CHECK(cond, file) \
  do {                            \
    if (!(cond)) ::morvex::ConsistencyFailure(#cond, file); \
  } while (0)

// Same, naming the condition by the given text.
#define MORVEX_CHECK_NAMED(cond, text, file) \
  do {                                        \
    if (!(cond)) ::morvex::ConsistencyFailure(text, file); \
  } while (0)
