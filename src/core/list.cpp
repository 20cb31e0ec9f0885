#include "core/list.h"

#include <cstdio>
#include <string>

namespace morvex {

void ListAllocateError(const char* operation) {
  std::string message = std::string("# Error: List::") + operation + ", Allocate error\n";
  Fatal(302, message.c_str());
}

}  // namespace morvex
