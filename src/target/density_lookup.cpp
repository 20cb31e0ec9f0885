#include "target/density_lookup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/check.h"
#include "core/wide_vectors.h"

namespace morvex {

void DensityLookup::Allocate(const DensityBox& box) {
  box_ = box;
  for (int a = 0; a < 3; ++a) {
    half_[a] = 0.5 * box.L[a];
    inverse_[a] = 1.0 / box.L[a];
  }
  // Each line of points along z is whole, so a cell's two corners along z
  // sit side by side and come in one load; the lines of 2 x 2 neighbours
  // in x and y follow each other, so the lines of a cell's four corners are near.
  const long line = box.n[2];
  const long blocks[2] = {(box.n[0] + 1) / 2, (box.n[1] + 1) / 2};
  const long stride[2] = {blocks[1] * 4 * line, 4 * line};  // one block further along x, along y
  const long within[2] = {2 * line, line};                  // the second line of a block along x, along y
  offsets_ = std::shared_ptr<int[]>(new int[box.n[0] + box.n[1]]);
  int* offsets = offsets_.get();
  for (int a = 0; a < 2; ++a) {
    offset_[a] = offsets;
    for (int i = 0; i < box.n[a]; ++i) offsets[i] = static_cast<int>((i / 2) * stride[a] + (i % 2) * within[a]);
    offsets += box.n[a];
  }
  values_ = std::shared_ptr<float[]>(new float[blocks[0] * blocks[1] * 4 * line]());
}

namespace {

// The cells of the points of one path, axis by axis: the lower grid index
// and the fraction within the cell.
struct CellsAlong {
  alignas(32) double x[3][DensityLookup::kMaxAlong];  // positions, angstrom
  alignas(32) double fraction[3][DensityLookup::kMaxAlong];
  alignas(16) int index[3][DensityLookup::kMaxAlong];
};

// The grid of one axis, as GridCell reads it.
struct AxisGrid {
  double half, inverse;
  int n;
};

void FindCells(const AxisGrid (&axes)[3], int count, CellsAlong& c) {
  for (int a = 0; a < 3; ++a)
    for (int p = 0; p < count; ++p)
      c.index[a][p] = GridCell(c.x[a][p], axes[a].half, axes[a].inverse, axes[a].n, c.fraction[a][p]);
}

#if defined(MORVEX_HAS_AVX2_PATH)
// GridCell for four points at a time, operation for operation (floor is
// exact, so it gives what the truncation and its correction give).
__attribute__((target("avx2"))) void FindCellsFourAtATime(const AxisGrid (&axes)[3], int count, CellsAlong& c) {
  for (int a = 0; a < 3; ++a) {
    const __m256d half = _mm256_set1_pd(axes[a].half), inverse = _mm256_set1_pd(axes[a].inverse);
    const __m256d n = _mm256_set1_pd(axes[a].n);
    const __m128i last = _mm_set1_epi32(axes[a].n - 2);
    for (int p = 0; p < count; p += 4) {
      const __m256d q = _mm256_mul_pd(_mm256_add_pd(_mm256_load_pd(c.x[a] + p), half), inverse);
      const __m256d g = _mm256_mul_pd(_mm256_sub_pd(q, _mm256_floor_pd(q)), n);
      const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(g), last);
      _mm_store_si128(reinterpret_cast<__m128i*>(c.index[a] + p), i);
      _mm256_store_pd(c.fraction[a] + p, _mm256_sub_pd(g, _mm256_cvtepi32_pd(i)));
    }
  }
}
#endif

// Trilinear interpolation at point p, first along x, then y, then z, each
// corner pair along z in the two lanes of one vector (the same operations as
// one corner at a time); beyond the last grid point the last cell
// extrapolates, and what falls below 0 reads 0.
inline double Interpolate(const float* v, const int* const (&offset)[2], const CellsAlong& c, int p) {
  const int* ox = offset[0] + c.index[0][p];
  const int* oy = offset[1] + c.index[1][p];
  const float* line = v + c.index[2][p];
  const int a0 = ox[0] + oy[0], a1 = ox[0] + oy[1], b0 = ox[1] + oy[0], b1 = ox[1] + oy[1];
  const double fx = c.fraction[0][p], fy = c.fraction[1][p], fz = c.fraction[2][p];
#if defined(__SSE2__)
  auto pairAt = [line](int at) {  // the values at z and at the next z (an unaligned 8-byte load)
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + at))));
  };
  const __m128d v00 = pairAt(a0), v01 = pairAt(a1), v10 = pairAt(b0), v11 = pairAt(b1);
  const __m128d x = _mm_set1_pd(fx), y = _mm_set1_pd(fy);
  const __m128d c0 = _mm_add_pd(v00, _mm_mul_pd(_mm_sub_pd(v10, v00), x));  // (c00, c01)
  const __m128d c1 = _mm_add_pd(v01, _mm_mul_pd(_mm_sub_pd(v11, v01), x));  // (c10, c11)
  const __m128d cz = _mm_add_pd(c0, _mm_mul_pd(_mm_sub_pd(c1, c0), y));    // (c0, c1)
  const double z0 = _mm_cvtsd_f64(cz), z1 = _mm_cvtsd_f64(_mm_unpackhi_pd(cz, cz));
#else
  const double v000 = line[a0], v001 = line[a0 + 1], v010 = line[a1], v011 = line[a1 + 1];
  const double v100 = line[b0], v101 = line[b0 + 1], v110 = line[b1], v111 = line[b1 + 1];
  const double c00 = v000 + (v100 - v000) * fx, c01 = v001 + (v101 - v001) * fx;
  const double c10 = v010 + (v110 - v010) * fx, c11 = v011 + (v111 - v011) * fx;
  const double z0 = c00 + (c10 - c00) * fy, z1 = c01 + (c11 - c01) * fy;
#endif
  const double r = z0 + (z1 - z0) * fz;
  return r > 0.0 ? r : 0.0;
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
  CellsAlong c;
  // The positions one step after the other, as a path accumulates them; the
  // vectors' last lanes take points past the path, which are not read.
  const int lanes = (count + 3) & ~3;
  double x = p0[0], y = p0[1], z = p0[2];
  for (int p = 0; p < lanes; ++p, x += step[0], y += step[1], z += step[2]) {
    c.x[0][p] = x;
    c.x[1][p] = y;
    c.x[2][p] = z;
  }
  const AxisGrid axes[3] = {{half_[0], inverse_[0], box_.n[0]},
                            {half_[1], inverse_[1], box_.n[1]},
                            {half_[2], inverse_[2], box_.n[2]}};
#if defined(MORVEX_HAS_AVX2_PATH)
  // A single point (Density) takes the one-by-one form, which the vectors must match.
  if (kWideVectors && count > 1) {
    FindCellsFourAtATime(axes, lanes, c);
  } else {
    FindCells(axes, count, c);
  }
#else
  FindCells(axes, count, c);
#endif
  // The lines of the cell's four corners.
  for (int p = 0; p < count; ++p) {
    const int* ox = offset_[0] + c.index[0][p];
    const int* oy = offset_[1] + c.index[1][p];
    const float* line = v + c.index[2][p];
    __builtin_prefetch(line + ox[0] + oy[0]);
    __builtin_prefetch(line + ox[1] + oy[0]);
    __builtin_prefetch(line + ox[0] + oy[1]);
    __builtin_prefetch(line + ox[1] + oy[1]);
  }
  for (int p = 0; p < count; ++p) out[p] = Interpolate(v, offset_, c, p);
}

}  // namespace morvex
