// Holder of the nuclear scattering tables of every ordered species pair.
#pragma once

namespace morvex {

class Scattering {
 public:
  Scattering() = default;
};

}  // namespace morvex
