// Electron density over one unit cell of a crystal, on a regular grid centred
// on the crystal origin, looked up with periodic folding and trilinear
// interpolation. Angstrom, electrons/A^3.
#pragma once

#include <memory>

namespace morvex {

class Crystal;
class EDT1D;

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
  // directory; with storeBinary an ASCII table is also written in binary form.
  // 0 when a table was read, 1 when none was found (or none was usable).
  int ReadTable3D(const char* name, int storeBinary);

  // Writes the binary form to path + ".lit"; failure ends the run (301).
  void SaveBinTable3D(const char* path) const;

  // Density at a point of the crystal (angstrom), folded into the cell.
  // A table that was never filled gives 0.
  double Density(double x, double y, double z) const;

  bool Empty() const { return data == nullptr; }

  double Lx = 0.0, Ly = 0.0, Lz = 0.0;  // angstrom
  int N1 = 0, N2 = 0, N3 = 0;
  // Shared by the table and its copies (a crystal copy reads the layer's
  // table); freed with the last of them. `data` is the raw view the lookup reads.
  std::shared_ptr<double[]> storage;
  double* data = nullptr;
  int size = 0;  // bytes
  int stride1 = 0;
  int stride2 = 0;
};

// Builds the crystal's Density3D as the superposition of the isolated-atom
// densities radial[species] at the atoms of its working set, on a grid of
// 112^3 points, and stores it as the binary table "name" in the tables directory.
void BuildIADS(Crystal& crystal, const char* name, const EDT1D* radial);

}  // namespace morvex
