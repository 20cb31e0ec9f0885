// Orientation of the crystal in the laboratory: the rows X (depth), Y and Z
// (lateral) expressed in crystal coordinates, built once per run from the wafer.
#pragma once

#include "core/vector.h"

namespace morvex {

struct CrystalFrame {
  Vector X{1.0, 0.0, 0.0};
  Vector Y{0.0, 1.0, 0.0};
  Vector Z{0.0, 0.0, 1.0};
};

// A: crystal direction along the depth axis; B: crystal direction along the
// laboratory Y axis; tilt and rotation in degrees. Prints the axes when verbose.
void BuildCrystalFrame(CrystalFrame& frame, const Vector& A, const Vector& B, double tilt,
                       double rotation, int verbose);

inline Vector FrameComponents(const CrystalFrame& f, const Vector& v) {
  return {Dot(f.X, v), Dot(f.Y, v), Dot(f.Z, v)};
}
inline double DepthOf(const CrystalFrame& f, const Vector& v) { return Dot(f.X, v); }
inline double LateralYOf(const CrystalFrame& f, const Vector& v) { return Dot(f.Y, v); }
inline double LateralZOf(const CrystalFrame& f, const Vector& v) { return Dot(f.Z, v); }

}  // namespace morvex
