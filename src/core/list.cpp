/*
 * Ends the run with the out-of-memory status when a List node cannot be allocated.
 */
#include "core/list.h"

#include <cstdio>
#include <string>

#include "core/exit_status.h"

namespace morvex {

void ListAllocateError(const char* operation) {
  std::string message = std::string("# Error: List::") + operation + ", Allocate error\n";
  Fatal(kNoMemoryStatus, message.c_str());
}

}  // namespace morvex
