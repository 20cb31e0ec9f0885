#include "core/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace morvex {

namespace {
// The hooks of the one ending function, which any layer may call without context.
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

std::string Formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void Fatal(int status, const std::string& message) { Fatal(status, message.c_str()); }

void Fatal(int status, const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
  EndProcess(status);
}

}  // namespace morvex
