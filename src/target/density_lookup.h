// The form of a cell's electron density table that the path loss reads: the
// values as floats in whole lines along z, the lines of 2 x 2 neighbours in x
// and y side by side, looked up with the table's folding and trilinear
// interpolation. Angstrom, electrons/A^3.
#pragma once

#include <cstdint>
#include <memory>

namespace morvex {

// Grid coordinate (in grid steps from the corner of the box, periodic in the
// cell) of a coordinate x; the lower index of its interpolation cell and the
// fraction within it. The last cell extends to the box's far edge.
inline int GridCell(double x, double halfL, double inverseL, int n, double& fraction) {
  const double q = (x + halfL) * inverseL;  // cells from the corner
  double whole = static_cast<double>(static_cast<int64_t>(q));
  if (whole > q) whole -= 1.0;
  const double g = (q - whole) * n;
  int i = static_cast<int>(g);
  if (i > n - 2) i = n - 2;
  fraction = g - i;
  return i;
}

// The box a table covers: edge lengths (angstrom) and grid points per axis.
struct DensityBox {
  double L[3] = {0.0, 0.0, 0.0};
  int n[3] = {0, 0, 0};
};

class DensityLookup {
 public:
  // Most points of one Along call.
  static constexpr int kMaxAlong = 32;

  // Takes the values value(i, j, k) of a table over `box`; ready only when all
  // are positive (else the table's own lookup, with its corner rule, serves).
  template <class Values>
  void Make(const DensityBox& box, const Values& value);
  void Clear() { *this = DensityLookup(); }
  bool Ready() const { return ready_; }

  double Density(double x, double y, double z) const;
  // The densities at p0 + n step for n = 0 to count - 1 (count at most
  // kMaxAlong): the cells of all points first, their memory fetched ahead,
  // then the values, so the points wait for memory together.
  void Along(const double p0[3], const double step[3], int count, double* out) const;

 private:
  void Allocate(const DensityBox& box);
  float& At(int i, int j, int k) { return values_[offset_[0][i] + offset_[1][j] + k]; }

  DensityBox box_;
  double half_[3] = {0.0, 0.0, 0.0}, inverse_[3] = {0.0, 0.0, 0.0};
  // Shared by copies of a table (a crystal copy reads the layer's table).
  std::shared_ptr<float[]> values_;
  std::shared_ptr<int[]> offsets_;
  const int* offset_[2] = {nullptr, nullptr};  // offset of grid index i along x, along y (along z: i)
  bool ready_ = false;
};

template <class Values>
void DensityLookup::Make(const DensityBox& box, const Values& value) {
  Allocate(box);
  ready_ = true;
  for (int i = 0; i < box.n[0]; ++i)
    for (int j = 0; j < box.n[1]; ++j)
      for (int k = 0; k < box.n[2]; ++k) {
        const float v = static_cast<float>(value(i, j, k));
        At(i, j, k) = v;
        ready_ &= v > 0.0f;
      }
  if (!ready_) Clear();
}

}  // namespace morvex
