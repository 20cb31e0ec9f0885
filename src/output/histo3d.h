// Final positions of the virtual ions of one projectile species in a
// simulation, and the 50 x 50 x 50 concentration map made of them at its end.
// Positions in angstrom in the sample frame (x along the depth); the map in
// atoms/cm^3; the dose in atoms/cm^2.
#pragma once

#include <cstddef>
#include <vector>

#include "core/exit_status.h"
#include "core/vector.h"
#include "output/record_spool.h"

namespace morvex {

class OutputFolder;

constexpr int kMapCells = 50;  // per axis
// Three int32 cell counts, six double ranges and the cells as doubles.
constexpr std::size_t kBinaryMapBytes = 3 * 4 + 6 * 8 + kMapCells * kMapCells * kMapCells * 8;

// One virtual ion at rest.
struct FinalPoint {
  double x = 0.0, y = 0.0, z = 0.0;  // angstrom
  double weight = 0.0;               // real ions it stands for
  double distance = 0.0;             // angstrom travelled
};

struct Histo3D {
  // On disk past a small buffer: the master's memory does not grow with the ions.
  RecordSpool<FinalPoint> points;
  // The ranges of the points so far (angstrom); every range holds 0.
  double xmax = 0.0, ymin = 0.0, ymax = 0.0, zmin = 0.0, zmax = 0.0;
  // Weight, then concentration after Save, of cell [u][v][w] at u*2500 + v*50 + w.
  std::vector<double> cells;

  void Clear();
  void Add(const Vector& position, double weight, double distance);
  int VirtualIons() const { return static_cast<int>(points.size()); }

  // Bins the points and writes "Ion.NN.histo3D.bin" (and the text map
  // "Ion.NN.histo3D.dat" when ascii); windowArea in square angstrom. Ends the
  // run with status 403 when the points carry no weight, 301 when a file
  // cannot be written.
  void Save(const OutputFolder& folder, int index, double dose, double windowArea, int ascii);
  // Writes "Ion.NN.coordinates.dat": every point as it was added.
  void SaveCoordinates(const OutputFolder& folder, int index, double dose) const;
};

// The lateral spread of the ions at rest in the target (depth 0 to backSurface,
// angstrom): one distribution pooled over the two surface axes, each taken
// about its weighted mean (a tilted beam shifts the mean, not the spread).
struct LateralMoments {
  bool known = false;     // false without weight in the target
  double straggleNm = 0.0;
  double kurtosis = 0.0;  // 3 for a Gaussian
};
LateralMoments LateralMomentsOf(const Histo3D& map, double backSurface);

// One per species index 1..10; slot 0 stays empty.

}  // namespace morvex
