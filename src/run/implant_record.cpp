/*
 * Defines the global list of implant records that the master steps through.
 */
#include "run/implant_record.h"

namespace morvex {

List<ImplantRecord> gSimulationList;

}  // namespace morvex
