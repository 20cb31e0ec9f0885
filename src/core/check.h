// Consistency conditions of the program: a broken one ends the run with the
// condition and the source file named, and a fixed exit status (no core dump).
#pragma once

#include <functional>
#include <string>

#include "core/exit_status.h"

namespace morvex {

[[noreturn]] void ConsistencyFailure(const char* condition, const char* file);

// Ends the process with a message on standard error and the given status.
[[noreturn]] void Fatal(int status, const char* message);

// The text of a message for Fatal, printf style.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Same as Fatal(status, message.c_str()).
[[noreturn]] void Fatal(int status, const std::string& message);

// Ends the process with the given status, its message already written. The
// one place the program ends other than by returning from main: the fatal
// hook runs first, then the end handler, then the exit.
[[noreturn]] void EndProcess(int status);

// What must happen before any fatal end of a process that has peers: the farm
// installs one at its start that tells the transport to stop the workers
// this process started and to leave the farm, so that an error in any
// subsystem ends the whole farm. It runs once (a fatal error inside it ends
// the process at once) and must return; nullptr removes it.
using FatalHook = std::function<void(int status)>;
void SetFatalHook(FatalHook hook);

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
