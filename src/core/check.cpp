#include "core/check.h"

#include <cstdio>
#include <cstdlib>

namespace morvex {

namespace {
EndHandler gEndHandler = nullptr;
}  // namespace

void SetEndHandler(EndHandler handler) { gEndHandler = handler; }

void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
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
