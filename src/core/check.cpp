#include "core/check.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace morvex {

namespace {
EndHandler gEndHandler = nullptr;
FatalHook gFatalHook;
}  // namespace

void SetEndHandler(EndHandler handler) { gEndHandler = handler; }

void SetFatalHook(FatalHook hook) { gFatalHook = std::move(hook); }

void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (gFatalHook) {
    // Taken out before it runs: a failure while stopping the peers ends the
    // process instead of calling the hook again.
    const FatalHook hook = std::move(gFatalHook);
    gFatalHook = nullptr;
    hook(status);
  }
  if (gEndHandler != nullptr) gEndHandler(status);
  std::exit(status);
}

void ConsistencyFailure(const char* condition, const char* file) {
  std::fflush(stdout);
  std::fprintf(stderr, "# Error: consistency condition \"%s\" failed in %s\n", condition, file);
  EndProcess(kConsistencyStatus);
}

void Fatal(int status, const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
  EndProcess(status);
}

}  // namespace morvex
