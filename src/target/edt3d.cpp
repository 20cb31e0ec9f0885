#include "target/edt3d.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "target/crystal.h"
#include "target/edt1d.h"

namespace morvex {

static_assert(std::endian::native == std::endian::little,
              "the binary density tables hold little-endian doubles");

namespace {

// Largest grid accepted from a file header: keeps the byte count in an int.
constexpr int64_t kMaxTableBytes = 0x7fffffff;

bool SizesUsable(double lx, double ly, double lz, int n1, int n2, int n3) {
  if (!(lx > 0.0 && ly > 0.0 && lz > 0.0)) return false;
  // The lookup interpolates between index i and i + 1, so two points per axis at least.
  if (n1 < 2 || n2 < 2 || n3 < 2) return false;
  return 8 * static_cast<int64_t>(n1) * n2 * n3 <= kMaxTableBytes;
}

void SkipLine(std::FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {}
}

// Both forms begin with two free lines, then the cell edges and point counts.
bool ReadSizes(std::FILE* f, double& lx, double& ly, double& lz, int& n1, int& n2, int& n3) {
  SkipLine(f);
  SkipLine(f);
  const int fields = std::fscanf(f, "%lf %d %lf %d %lf %d", &lx, &n1, &ly, &n2, &lz, &n3);
  return fields == 6 && SizesUsable(lx, ly, lz, n1, n2, n3);
}

void ReleaseData(EDT& t) {
  t.storage.reset();
  t.data = nullptr;
}

// Folds a coordinate into [0, L] from the corner of the box.
inline double Fold(double x, double L) {
  double u = x + L / 2;
  const double q = u / L;
  if (u >= 0) u = L * (q - std::trunc(q));
  else u = L - L * (std::trunc(q) - q);
  return u;
}

// Lower grid index of the interpolation cell and the fraction within it.
inline int GridCell(double u, double L, int n, double& fraction) {
  const double g = u * n / L;
  int i = static_cast<int>(std::trunc((u - L / 2) * n / L + (n / 2)));
  if (i < 0) i = 0;
  if (i > n - 2) i = n - 2;
  fraction = g - i;
  return i;
}

}  // namespace

void EDT::Init(double lx, double ly, double lz, int n1, int n2, int n3) {
  Lx = lx; Ly = ly; Lz = lz;
  N1 = n1; N2 = n2; N3 = n3;
  stride1 = n2 * n3;
  stride2 = n3;
  size = 8 * n1 * n2 * n3;
  storage = std::shared_ptr<double[]>(static_cast<double*>(std::malloc(static_cast<size_t>(size))), std::free);
  data = storage.get();
  if (data == nullptr) {
    std::perror("# No memory");
    std::exit(302);
  }
}

int EDT::ReadTable3D(const char* name, int storeBinary) {
  const std::string path = std::string(DensityTablesDirectory()) + name;
  const std::string binPath = path + ".lit";

  if (std::FILE* f = std::fopen(binPath.c_str(), "rb")) {
    double lx = 0, ly = 0, lz = 0;
    int n1 = 0, n2 = 0, n3 = 0;
    if (!ReadSizes(f, lx, ly, lz, n1, n2, n3)) {
      std::fclose(f);
      std::fprintf(stderr,
                   "# Error: EDT::ReadTable3D, the header of %s gives no usable sizes: the table is "
                   "not used; remove the file to have it rebuilt\n",
                   binPath.c_str());
    } else {
      SkipLine(f);
      Init(lx, ly, lz, n1, n2, n3);
      const size_t got = std::fread(data, 1, static_cast<size_t>(size), f);
      std::fclose(f);
      std::fprintf(stderr, "# 3D binary density table read\n#\t(%s) %zu/%d\n", binPath.c_str(), got, size);
      if (got == static_cast<size_t>(size)) return 0;
      // A truncated table would leave part of the cell with undefined densities.
      ReleaseData(*this);
      std::fprintf(stderr,
                   "# Error: EDT::ReadTable3D, %s holds %zu of the %d data bytes its header "
                   "announces: the table is not used; remove the file to have it rebuilt\n",
                   binPath.c_str(), got, size);
    }
  }

  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    std::fprintf(stderr, "# Error: EDT::ReadTable3D, File not found: %s\n", path.c_str());
    return 1;
  }
  double lx = 0, ly = 0, lz = 0;
  int n1 = 0, n2 = 0, n3 = 0;
  if (!ReadSizes(f, lx, ly, lz, n1, n2, n3)) {
    std::fclose(f);
    std::fprintf(stderr,
                 "# Error: EDT::ReadTable3D, the header of %s gives no usable sizes: the table is not used\n",
                 path.c_str());
    return 1;
  }
  SkipLine(f);
  Init(lx, ly, lz, n1, n2, n3);
  const int count = n1 * n2 * n3;
  char token[128];
  for (int n = 0; n < count; ++n) {
    if (std::fscanf(f, "%127s", token) != 1) {
      std::fclose(f);
      ReleaseData(*this);
      std::fprintf(stderr,
                   "# Error: EDT::ReadTable3D, %s ends after %d of its %d values: the table is not used\n",
                   path.c_str(), n, count);
      return 1;
    }
    data[n] = std::atof(token);
  }
  std::fclose(f);
  std::fprintf(stderr, "# 3D ASCII density table read\n\t(%s)\n", path.c_str());
  if (storeBinary) SaveBinTable3D(path.c_str());
  stride2 = N3;
  stride1 = N2 * N3;
  return 0;
}

void EDT::SaveBinTable3D(const char* path) const {
  const std::string binPath = std::string(path) + ".lit";
  std::FILE* f = std::fopen(binPath.c_str(), "wb");
  if (f == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "# Error: EDT::SaveBinTable3D, File not found: %s\n", path);
    std::exit(301);
  }
  std::fprintf(stderr, "# Binary 3D density table");

  // The header text must end before byte 300; a long path keeps only its tail.
  char sizes[200];
  std::snprintf(sizes, sizeof sizes, " ) \n  LADO (A)   N_POINTS\n %f %d\n %f %d\n %f %d ", Lx, N1, Ly, N2,
                Lz, N3);
  const char* lead = " EDT File ( ";
  const size_t room = kHeaderBytes - 2 - std::strlen(lead) - std::strlen(sizes);
  std::string shown = binPath;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  char header[kHeaderBytes];
  std::memset(header, ' ', sizeof header);
  const int text = std::snprintf(header, kHeaderBytes - 1, "%s%s%s", lead, shown.c_str(), sizes);
  header[text] = '\0';
  header[kHeaderBytes - 1] = '\n';

  const bool ok = std::fwrite(header, 1, kHeaderBytes, f) == static_cast<size_t>(kHeaderBytes) &&
                  std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  if (std::fclose(f) != 0 || !ok) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n# Error: EDT::SaveBinTable3D, %s could not be written whole (disk full?)\n",
                 binPath.c_str());
    std::exit(301);
  }
  std::fprintf(stderr, " written (%s)\n", path);
}

double EDT::Density(double x, double y, double z) const {
  if (data == nullptr) return 0.0;
  double fx, fy, fz;
  const int i = GridCell(Fold(x, Lx), Lx, N1, fx);
  const int j = GridCell(Fold(y, Ly), Ly, N2, fy);
  const int k = GridCell(Fold(z, Lz), Lz, N3, fz);
  const double* p = data + i * stride1 + j * stride2 + k;
  double v[8] = {p[0],           p[1],           p[stride2],           p[stride2 + 1],
                 p[stride1],     p[stride1 + 1], p[stride1 + stride2], p[stride1 + stride2 + 1]};
  double largest = v[0];
  for (double w : v) largest = w > largest ? w : largest;
  for (double& w : v) if (!(w > 0.0)) w = largest;
  // v[a * 4 + b * 2 + c] is the value at (i + a, j + b, k + c).
  const double c00 = v[0] + (v[4] - v[0]) * fx;
  const double c01 = v[1] + (v[5] - v[1]) * fx;
  const double c10 = v[2] + (v[6] - v[2]) * fx;
  const double c11 = v[3] + (v[7] - v[3]) * fx;
  const double c0 = c00 + (c10 - c00) * fy;
  const double c1 = c01 + (c11 - c01) * fy;
  const double c = c0 + (c1 - c0) * fz;
  return c > 0.0 ? c : 0.0;
}

void BuildIADS(Crystal& crystal, const char* name, const EDT1D* radial) {
  const auto start = std::chrono::steady_clock::now();
  const double a = crystal.CellEdges.x, b = crystal.CellEdges.y, c = crystal.CellEdges.z;
  const int n = EDT::kIADSPoints;
  EDT& table = crystal.Density3D;
  table.Init(a, b, c, n, n, n);
  for (int i = 0; i < n; ++i) {
    const double px = -a / 2 + i * a / n;
    for (int j = 0; j < n; ++j) {
      const double py = -b / 2 + j * b / n;
      for (int k = 0; k < n; ++k) {
        const Vector p(px, py, -c / 2 + k * c / n);
        double sum = 0.0;
        for (const LatticeAtom& atom : crystal.Atoms) {
          const double d = (p - atom.Position).Norm();
          if (atom.Fraction == 1.0) {
            sum += radial[atom.Element].Density(d);
          } else {
            sum += atom.Fraction * radial[atom.Element1].Density(d) +
                   (1.0 - atom.Fraction) * radial[atom.Element2].Density(d);
          }
        }
        table.Set(i, j, k, sum);
      }
    }
    std::fprintf(stderr, "%8d\b\b\b\b\b\b\b\b\b", n - i);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "# %g seconds\n", seconds);
  const std::string path = std::string(DensityTablesDirectory()) + name;
  table.SaveBinTable3D(path.c_str());
}

}  // namespace morvex
