// Whether a beam enters a bare cubic crystal along one of its low-index axes,
// where most ions channel deep unless something amorphous covers the surface.
#pragma once

#include <optional>

#include "core/vector.h"
#include "target/layer_record.h"

namespace morvex {

// Within this angle of an axis, the axis steers the ions of usual implant
// energies (their critical angles are a few degrees).
constexpr double kAxisAlignedDegrees = 2.0;

struct AxisAlignment {
  const char* axis;     // "<100>", "<110>" or "<111>"
  double angleDegrees;  // between the beam and that axis
};

// The axis the beam (crystal coordinates) runs along when the surface layer is
// a cubic crystal and the beam lies within kAxisAlignedDegrees of one of its
// <100>, <110> or <111> axes; none otherwise.
std::optional<AxisAlignment> BareSurfaceAxis(const LayerRecord& surface, const Vector& beam);

}  // namespace morvex
