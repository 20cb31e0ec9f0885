#include "output/hist.h"

namespace morvex {

Hist gHist[11];

}  // namespace morvex
