#include "run/simulation.h"

namespace morvex {

void JoinSplitting() {}

}  // namespace morvex
