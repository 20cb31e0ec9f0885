#include "output/varhst.h"

#include "core/check.h"

namespace morvex {

void VarHst::SetRange(float min, float max) {
  mMin = min;
  mMax = max;
  mAncho = (max - min) * 0.01f;
  MORVEX_CHECK_NAMED(mAncho > 0, "mAncho>0", "varhst.cpp");
}

void VarHst::Fill(float value) {
  for (float& d : data) d = value;
}

}  // namespace morvex
