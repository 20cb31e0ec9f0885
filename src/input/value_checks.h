// Checks of the values read from the input that the reader alone cannot make:
// each value that no run can mean (a cell without volume, a lattice type that
// does not exist, a negative energy, a table name that leaves its folder) is
// refused at start-up with the keyword named, instead of ending the run later
// in a consistency condition or as a silent NaN.
#pragma once

#include <string>

#include "core/list.h"
#include "core/vector.h"
#include "input/implant_record.h"
#include "target/layer_record.h"

namespace morvex {

// Physical bounds of the values checked.
constexpr double kMinAtomMass = 0.5;     // amu, below hydrogen
constexpr double kMaxAtomMass = 1000.0;  // amu, above any element or pseudo-atom of a molecular ion
constexpr double kMinCellEdge = 1.0;     // angstrom
constexpr double kMaxCellEdge = 1000.0;  // angstrom
// A cell this flat (volume over a b c) has no room for its atoms.
constexpr double kMinCellVolumeFraction = 1e-3;
constexpr double kMaxSiteCoordinate = 1.0;  // fraction of a cell edge, either sign
constexpr double kMinDamageBinWidth = 0.01;  // angstrom
constexpr double kMaxDamageBinWidth = 1e8;   // angstrom

// The reason why a cell with these angles (degree) cannot exist, or empty
// when it can: every angle strictly between 0 and 180 and a positive volume.
std::string CellAnglesProblem(double alpha, double beta, double gamma);

// The reason why a text is not a table name that stays inside its folder, or empty.
std::string TableNameProblem(const std::string& name);

// The reason why `name` cannot begin the names of the histogram files
// ("<name>NN.png", ".D_<name>NN_SS", ...), or empty: each must be one file of
// the output folder, so no '/', not "." or "..", no control character, and
// short enough for the longest of them, temporary copy included.
std::string HistogramNameProblem(const std::string& name);

// The reason why ABC and FLAT (both directions, FLAT not zero) make no
// crystal frame, or empty: FLAT lies in the surface, perpendicular to ABC.
std::string FrameProblem(const Vector& abc, const Vector& flat);

// Refuses, with a message naming the keyword and what is allowed and a status
// of its own, every simulation, layer and damage value no run can mean.
// `species` is the number of species of the run.
void CheckKeywordValues(const List<ImplantRecord>& simulations, const List<LayerRecord>& layers,
                        double damageBinWidth, int species);

}  // namespace morvex
