// The collision engine of a process: partner evaluation, energy sharing,
// recoils and free flight.
#pragma once

namespace morvex {

class Target {
 public:
  Target() = default;

  long PartnerTotal = 0;
  long RepeatedPartners = 0;
};

}  // namespace morvex
