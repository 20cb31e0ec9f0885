#include "core/check.h"

#include <cstdio>
#include <cstdlib>

namespace morvex {

void ConsistencyFailure(const char* condition, const char* file) {
  std::fflush(stdout);
  std::fprintf(stderr, "# Error: consistency condition \"%s\" failed in %s\n", condition, file);
  std::exit(kConsistencyStatus);
}

void Fatal(int status, const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::exit(status);
}

}  // namespace morvex
