#include "run/farm.h"

namespace morvex {

int RunProgram(int, char**) { return 0; }

}  // namespace morvex
