// Electron density over one unit cell of a crystal, on a regular grid centred
// on the crystal origin, looked up with periodic folding and trilinear
// interpolation. Angstrom, electrons/A^3.
#pragma once

#include <cstdint>
#include <memory>

#include "target/density_lookup.h"

namespace morvex {

class Crystal;
class EDT1D;

// The cell a cached density table must have been built for: a table found
// under a generated name but made for another cell is not used.
struct DensityCell {
  double a = 0.0, b = 0.0, c = 0.0;  // cell edges, angstrom; 0 accepts any table
  std::uint64_t key = 0;             // digest of the whole cell (edges, angles, sites); 0: none
};

// Results of EDT::ReadTable3D.
constexpr int kDensityRead = 0;
constexpr int kDensityMissing = 1;      // no file, or none usable
constexpr int kDensityOtherCell = 2;    // a table made for another cell

class EDT {
 public:
  // Grid points per axis of a table built by superposition.
  static constexpr int kIADSPoints = 112;
  // Bytes of the text header of the binary form.
  static constexpr int kHeaderBytes = 301;

  // Sets the sizes and allocates the (uncleared) data; no memory ends the run (302).
  void Init(double lx, double ly, double lz, int n1, int n2, int n3);

  void Set(int i, int j, int k, double value) { data[i * stride1 + j * stride2 + k] = value; }
  double Get(int i, int j, int k) const { return data[i * stride1 + j * stride2 + k]; }

  // Reads "name" + ".lit" (binary) or else "name" (ASCII) from the tables
  // directory; with storeBinary an ASCII table is also written in binary form
  // (a cache: a failure to write it is reported and the table still used).
  // kDensityRead, kDensityMissing (nothing found, silently; or no usable
  // table: cut, padded, not a number, reported), or kDensityOtherCell when
  // `cell` is given and the table was made for another one.
  int ReadTable3D(const char* name, int storeBinary, const DensityCell& cell = DensityCell());

  // Writes the binary form to path + ".lit" under a temporary name renamed
  // into place, with the cell's key when it has one; false, with a message,
  // when the file cannot be written (the table stays usable in memory).
  bool SaveBinTable3D(const char* path, std::uint64_t key = 0) const;

  // Density at a point of the crystal (angstrom), folded into the cell.
  // A table that was never filled gives 0.
  double Density(double x, double y, double z) const;

  bool Empty() const { return data == nullptr; }

  // Most points of one DensitiesAlong call.
  static constexpr int kMaxAlong = DensityLookup::kMaxAlong;
  // The densities at p0 + n step (angstrom) for n = 0 to count - 1, count at
  // most kMaxAlong, as Density gives them one by one; from the lookup form
  // the path's points are looked up together.
  void DensitiesAlong(double x0, double y0, double z0, double dx, double dy, double dz, int count,
                      double* out) const;

  // Makes the form the lookup reads once the values are final (a table read
  // or built has it): floats in whole lines along z (the relative rounding, 6e-8, is far
  // below what the loss integration resolves), when every value is positive,
  // so that no corner needs the corner rule. Without it (after Init and Set,
  // or with a value that is not positive) the lookup reads the doubles.
  void MakeLookup();

  double Lx = 0.0, Ly = 0.0, Lz = 0.0;  // angstrom
  int N1 = 0, N2 = 0, N3 = 0;
  double InverseL[3] = {0.0, 0.0, 0.0};  // 1 / Lx, 1 / Ly, 1 / Lz, per angstrom
  // Shared by the table and its copies (a crystal copy reads the layer's
  // table); freed with the last of them. `data` is the raw view the lookup reads.
  std::shared_ptr<double[]> storage;
  double* data = nullptr;
  int size = 0;  // bytes
  int stride1 = 0;
  int stride2 = 0;

 private:
  double DensityFromDoubles(double x, double y, double z) const;

  DensityLookup lookup_;
};

// Builds the crystal's Density3D as the superposition of the isolated-atom
// densities radial[species] at the atoms of its working set, on a grid of
// 112^3 points, and stores it as the binary table "name" in the tables
// directory, marked with the cell's key.
void BuildIADS(Crystal& crystal, const char* name, const EDT1D* radial, std::uint64_t key = 0);

}  // namespace morvex
