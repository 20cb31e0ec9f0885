/*
 * Appends one elapsed-time line to Total_time in the current folder and reports any failure on
 * standard error with the reason, keeping the first error found.
 */
#include "farm/total_time.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvex {

bool AppendTotalTime(std::time_t start, const char* inputName) {
  const std::time_t end = std::time(nullptr);
  std::FILE* out = std::fopen("Total_time", "a");
  bool ok = out != nullptr;
  // errno is saved right after each failing call, because the later calls may change it.
  int error = ok ? 0 : errno;
  if (ok) {
    ok = std::fprintf(out, " Elapsed time : %8g sec.\t\t%s\n", std::difftime(end, start), inputName) > 0;
    if (!ok) error = errno;
    // A close error is recorded only when the write succeeded, so the first error is the one
    // reported.
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      error = errno;
    }
  }
  if (!ok) {
    // stdout is flushed first, so its earlier output appears before this error.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "# Error: the elapsed time of %s could not be added to Total_time (%s); the results are written, "
                 "only this line is missing: check the rights and the free space of the run folder\n",
                 inputName, error != 0 ? std::strerror(error) : "write failed");
  }
  return ok;
}

}  // namespace morvex
