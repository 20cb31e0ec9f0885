#include "target/density_lookup.h"

#include "core/check.h"

namespace morvex {

void DensityLookup::Allocate(const DensityBox& box) {
  box_ = box;
  long bricks[3];
  for (int a = 0; a < 3; ++a) {
    bricks[a] = (box.n[a] + kBrick - 1) / kBrick;
    half_[a] = 0.5 * box.L[a];
    inverse_[a] = 1.0 / box.L[a];
  }
  // A cache line holds a block of 2 x 2 x 4 points (four such blocks make a
  // brick), the nearest to a cube sixteen floats come: a path crosses the
  // fewest lines, and a cell's corners share one line when it crosses none.
  // Within a brick, (i, j, k) sits at (i/2) 32 + (j/2) 16 + (i%2) 8 + (j%2) 4 + k.
  const long brickValues = kBrick * kBrick * kBrick;
  const long brickStride[3] = {brickValues * bricks[1] * bricks[2], brickValues * bricks[2], brickValues};
  const long blockStride[3] = {32, 16, 0};
  const long pointStride[3] = {8, 4, 1};
  const int pointsPerBlock[3] = {2, 2, kBrick};
  offsets_ = std::shared_ptr<int[]>(new int[box.n[0] + box.n[1] + box.n[2]]);
  int* offsets = offsets_.get();
  for (int a = 0; a < 3; ++a) {
    offset_[a] = offsets;
    for (int i = 0; i < box.n[a]; ++i) {
      const int inBrick = i % kBrick;
      offsets[i] = static_cast<int>((i / kBrick) * brickStride[a] + (inBrick / pointsPerBlock[a]) * blockStride[a] +
                                    (inBrick % pointsPerBlock[a]) * pointStride[a]);
    }
    offsets += box.n[a];
  }
  values_ = std::shared_ptr<float[]>(new float[brickValues * bricks[0] * bricks[1] * bricks[2]]());
}

namespace {

// The eight corners of a point's cell (offsets into the values) and its fractions.
struct Corners {
  int a0, a1, b0, b1, z0, z1;
  double fx, fy, fz;
};

// Trilinear interpolation, first along x, then y, then z; beyond the last
// grid point the last cell extrapolates, and what falls below 0 reads 0.
inline double Interpolate(const float* v, const Corners& e) {
  const double v000 = v[e.a0 + e.z0], v001 = v[e.a0 + e.z1], v010 = v[e.a1 + e.z0], v011 = v[e.a1 + e.z1];
  const double v100 = v[e.b0 + e.z0], v101 = v[e.b0 + e.z1], v110 = v[e.b1 + e.z0], v111 = v[e.b1 + e.z1];
  const double c00 = v000 + (v100 - v000) * e.fx;
  const double c01 = v001 + (v101 - v001) * e.fx;
  const double c10 = v010 + (v110 - v010) * e.fx;
  const double c11 = v011 + (v111 - v011) * e.fx;
  const double c0 = c00 + (c10 - c00) * e.fy;
  const double c1 = c01 + (c11 - c01) * e.fy;
  const double c = c0 + (c1 - c0) * e.fz;
  return c > 0.0 ? c : 0.0;
}

}  // namespace

double DensityLookup::Density(double x, double y, double z) const {
  const double p0[3] = {x, y, z}, step[3] = {0.0, 0.0, 0.0};
  double out;
  Along(p0, step, 1, &out);
  return out;
}

void DensityLookup::Along(const double p0[3], const double step[3], int count, double* out) const {
  MORVEX_CHECK(count >= 0 && count <= kMaxAlong, "density_lookup.cpp");
  const float* v = values_.get();
  Corners c[kMaxAlong];
  double x = p0[0], y = p0[1], z = p0[2];
  for (int p = 0; p < count; ++p, x += step[0], y += step[1], z += step[2]) {
    Corners& e = c[p];
    const int i = GridCell(x, half_[0], inverse_[0], box_.n[0], e.fx);
    const int j = GridCell(y, half_[1], inverse_[1], box_.n[1], e.fy);
    const int k = GridCell(z, half_[2], inverse_[2], box_.n[2], e.fz);
    const int* ox = offset_[0] + i;
    const int* oy = offset_[1] + j;
    e.a0 = ox[0] + oy[0]; e.a1 = ox[0] + oy[1]; e.b0 = ox[1] + oy[0]; e.b1 = ox[1] + oy[1];
    e.z0 = offset_[2][k]; e.z1 = offset_[2][k + 1];
    // Both slices of the cell, and the opposite corners for a cell that crosses a brick.
    __builtin_prefetch(v + e.a0 + e.z0);
    __builtin_prefetch(v + e.b0 + e.z0);
    __builtin_prefetch(v + e.a1 + e.z1);
    __builtin_prefetch(v + e.b1 + e.z1);
  }
  for (int p = 0; p < count; ++p) out[p] = Interpolate(v, c[p]);
}

}  // namespace morvex
