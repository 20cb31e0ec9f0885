/*
 * Prints one ImplantRecord as the implant block of the parameter report. It shows the projectile
 * list when projectiles[0] is non-zero, and otherwise implantedAtom. It shows the direction when
 * Miller is set, and otherwise Tha and Phi. The dose distribution appears only when DoseSplitting
 * is on. Lists end with "0.0", as the input closes them.
 */
#include "input/implant_record.h"

#include <ostream>
#include <string>

namespace morvex {


std::ostream& operator<<(std::ostream& os, const ImplantRecord& r) {
  if (r.projectiles[0] != 0) {
    os << "Implanted atoms ";
    // All ten slots are printed, zeros past the list's end included, e.g. "2, 3, 0, 0, 0, 0, 0, 0,
    // 0, 0".
    for (int i = 0; i < 10; ++i) os << (i > 0 ? ", " : "") << r.projectiles[i];
    os << std::endl;
  } else {
    os << "Implanted atom = " << r.implantedAtom << std::endl;
  }
  os << "Energy         = " << r.energy << " eV" << std::endl;
  if (r.Miller != 0) {
    os << "DIR            = " << r.direction;
  } else {
    os << "Tha, Phi       = " << r.Tha << ", " << r.Phi;
  }
  os << "\t" << "Divergency     = " << r.Divergence << std::endl;
  os << "Implants       = " << static_cast<unsigned int>(r.NumberOfImplants) << "\t\t"
     << "Dose           = " << r.dose << "at/cm^2" << std::endl;
  os << "DoseSplitting  ";
  if (r.DoseSplitting != 0) {
    os << "On" << std::endl << "DoseDistribution = ";
    for (double d : r.doseDistribution) {
      // Zero slots are skipped, so {1e14, 9e14, 0, …} prints "1e+14,9e+14,0.0" at the default
      // stream settings.
      if (d != 0.0) os << d << ",";
    }
    os << "0.0" << std::endl;
  } else {
    os << "Off" << std::endl;
  }
  os << "Temperature    = " << r.temperature << "\t\t" << "Rare Event     = " << r.RareEvent << std::endl;
  os << "RS0            = ";
  // Every RS0 slot is printed, zeros included, before the closing "0.0".
  for (double v : r.RS0) os << v << ",";
  os << "0.0" << std::endl;
  os << "Target         = " << TargetHistoryText(r.history) << std::endl;
  std::string name = r.HSTFile;
  // Only one trailing blank is dropped: "Histo1D. " prints as "Histo1D.".
  if (!name.empty() && name.back() == ' ') name.pop_back();
  os << "HSTFile        = " << name << std::endl;
  os << std::endl;
  return os;
}

}  // namespace morvex
