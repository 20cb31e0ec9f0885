// A 100-bin histogram of a density whose range widens to follow the data:
// bin k covers [k*mAncho, (k+1)*mAncho), angstrom.
#pragma once

namespace morvex {

struct VarHst {
  float data[100] = {};
  float mMin = 0.0f;
  float mMax = 10.0f;
  float mAncho = 0.1f;

  void SetRange(float min, float max);
  void Fill(float value);
};

}  // namespace morvex
