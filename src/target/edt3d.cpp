#include "target/edt3d.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/table_file.h"
#include "target/crystal.h"
#include "target/edt1d.h"

namespace morvex {

static_assert(std::endian::native == std::endian::little,
              "the binary density tables hold little-endian doubles");

namespace {

// The mark of the cell after the header text: label and 16 hexadecimal digits.
constexpr char kKeyLabel[] = "cell key ";
constexpr size_t kKeyBytes = sizeof(kKeyLabel) - 1 + 16 + 2;
// The header prints the edges with six decimals.
constexpr double kEdgeTolerance = 1e-5;  // angstrom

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

// The binary header, sizes and the key of the cell it was made for (0 when it has none).
struct BinaryHeader {
  double lx = 0, ly = 0, lz = 0;
  int n1 = 0, n2 = 0, n3 = 0;
  std::uint64_t key = 0;
};

// Reads the fixed header of the binary form; the data follow it.
bool ReadBinaryHeader(std::FILE* f, BinaryHeader& h) {
  char header[EDT::kHeaderBytes + 1];
  if (std::fread(header, 1, EDT::kHeaderBytes, f) != static_cast<size_t>(EDT::kHeaderBytes)) return false;
  if (header[EDT::kHeaderBytes - 1] != '\n') return false;
  header[EDT::kHeaderBytes] = 0;
  // Two free lines, then the edges and point counts of the text before its zero byte.
  const char* line = std::strchr(header, '\n');
  if (line != nullptr) line = std::strchr(line + 1, '\n');
  if (line == nullptr) return false;
  if (std::sscanf(line + 1, "%lf %d %lf %d %lf %d", &h.lx, &h.n1, &h.ly, &h.n2, &h.lz, &h.n3) != 6) return false;
  if (!SizesUsable(h.lx, h.ly, h.lz, h.n1, h.n2, h.n3)) return false;
  const char* end = static_cast<const char*>(std::memchr(header, 0, EDT::kHeaderBytes));
  if (end != nullptr) {
    const std::string rest(end + 1, header + EDT::kHeaderBytes - (end + 1));
    const size_t at = rest.find(kKeyLabel);
    unsigned long long key = 0;
    if (at != std::string::npos && std::sscanf(rest.c_str() + at + std::strlen(kKeyLabel), "%16llx", &key) == 1)
      h.key = key;
  }
  return true;
}

// Whether a table with these edges and key serves the cell: a key decides
// when both have one; an older table without it must have the cell's edges.
bool MadeFor(const DensityCell& cell, std::uint64_t key, double lx, double ly, double lz) {
  if (cell.a == 0.0) return true;
  if (key != 0 && cell.key != 0) return key == cell.key;
  return std::fabs(lx - cell.a) <= kEdgeTolerance && std::fabs(ly - cell.b) <= kEdgeTolerance &&
         std::fabs(lz - cell.c) <= kEdgeTolerance;
}

void ReportOtherCell(const std::string& path, double lx, double ly, double lz, const DensityCell& cell) {
  std::fprintf(stderr,
               "# Density table %s was made for another cell (%g x %g x %g A, or other angles or sites): not used "
               "for this layer (%g x %g x %g A)\n",
               path.c_str(), lx, ly, lz, cell.a, cell.b, cell.c);
}

// Position of the first value that is not finite, -1 when all are.
long FirstNonFinite(const EDT& t) {
  const long count = static_cast<long>(t.N1) * t.N2 * t.N3;
  for (long n = 0; n < count; ++n)
    if (!std::isfinite(t.data[n])) return n;
  return -1;
}

void ReleaseData(EDT& t) {
  t.storage.reset();
  t.data = nullptr;
}

}  // namespace

void EDT::Init(double lx, double ly, double lz, int n1, int n2, int n3) {
  Lx = lx; Ly = ly; Lz = lz;
  InverseL[0] = 1.0 / lx; InverseL[1] = 1.0 / ly; InverseL[2] = 1.0 / lz;
  N1 = n1; N2 = n2; N3 = n3;
  stride1 = n2 * n3;
  stride2 = n3;
  size = 8 * n1 * n2 * n3;
  lookup_.Clear();  // made again from the new values
  storage = std::shared_ptr<double[]>(static_cast<double*>(std::malloc(static_cast<size_t>(size))), std::free);
  data = storage.get();
  if (data == nullptr) {
    Fatal(kNoMemoryStatus, Formatted("# No memory: %s\n", std::strerror(errno)));
  }
}

int EDT::ReadTable3D(const char* name, int storeBinary, const DensityCell& cell) {
  const std::string path = std::string(DensityTablesDirectory()) + name;
  const std::string binPath = path + ".lit";

  if (std::FILE* f = std::fopen(binPath.c_str(), "rb")) {
    BinaryHeader h;
    if (!ReadBinaryHeader(f, h)) {
      std::fclose(f);
      std::fprintf(stderr,
                   "# Error: EDT::ReadTable3D, the header of %s gives no usable sizes: the table is "
                   "not used; remove the file to have it rebuilt\n",
                   binPath.c_str());
    } else if (!MadeFor(cell, h.key, h.lx, h.ly, h.lz)) {
      std::fclose(f);
      ReportOtherCell(binPath, h.lx, h.ly, h.lz, cell);
      return kDensityOtherCell;
    } else {
      Init(h.lx, h.ly, h.lz, h.n1, h.n2, h.n3);
      const size_t got = std::fread(data, 1, static_cast<size_t>(size), f);
      char extra;
      const bool longer = got == static_cast<size_t>(size) && std::fread(&extra, 1, 1, f) == 1;
      std::fclose(f);
      std::fprintf(stderr, "# 3D binary density table read\n#\t(%s) %zu/%d\n", binPath.c_str(), got, size);
      // A cut, padded or damaged table would give part of the cell undefined densities.
      long bad = -1;
      if (got == static_cast<size_t>(size) && !longer && (bad = FirstNonFinite(*this)) < 0) {
        MakeLookup();
        return kDensityRead;
      }
      ReleaseData(*this);
      if (got != static_cast<size_t>(size)) {
        std::fprintf(stderr,
                     "# Error: EDT::ReadTable3D, %s holds %zu of the %d data bytes its header "
                     "announces: the table is not used; it is made again\n",
                     binPath.c_str(), got, size);
      } else if (longer) {
        std::fprintf(stderr,
                     "# Error: EDT::ReadTable3D, %s is longer than the %d data bytes its header announces: "
                     "the table is not used; it is made again\n",
                     binPath.c_str(), size);
      } else {
        std::fprintf(stderr,
                     "# Error: EDT::ReadTable3D, %s holds a value that is not a number (value %ld): the table "
                     "is not used; it is made again\n",
                     binPath.c_str(), bad);
      }
    }
  }

  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return kDensityMissing;  // the caller says what it does about it
  double lx = 0, ly = 0, lz = 0;
  int n1 = 0, n2 = 0, n3 = 0;
  if (!ReadSizes(f, lx, ly, lz, n1, n2, n3)) {
    std::fclose(f);
    std::fprintf(stderr,
                 "# Error: EDT::ReadTable3D, the header of %s gives no usable sizes: the table is not used\n",
                 path.c_str());
    return kDensityMissing;
  }
  if (!MadeFor(cell, 0, lx, ly, lz)) {
    std::fclose(f);
    ReportOtherCell(path, lx, ly, lz, cell);
    return kDensityOtherCell;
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
      return kDensityMissing;
    }
    data[n] = std::atof(token);
    if (!std::isfinite(data[n])) {
      std::fclose(f);
      ReleaseData(*this);
      std::fprintf(stderr,
                   "# Error: EDT::ReadTable3D, value %d of %s (%s) is not a finite number: the table is not "
                   "used\n",
                   n + 1, path.c_str(), token);
      return kDensityMissing;
    }
  }
  std::fclose(f);
  std::fprintf(stderr, "# 3D ASCII density table read\n\t(%s)\n", path.c_str());
  if (storeBinary) SaveBinTable3D(path.c_str());
  stride2 = N3;
  stride1 = N2 * N3;
  MakeLookup();
  return kDensityRead;
}

bool EDT::SaveBinTable3D(const char* path, std::uint64_t key) const {
  MORVEX_CHECK_NAMED(FirstNonFinite(*this) < 0, "finite density table", "edt3d.cpp");
  const std::string binPath = std::string(path) + ".lit";

  // The header text must end before byte 300; a long path keeps only its tail.
  char sizes[200];
  std::snprintf(sizes, sizeof sizes, " ) \n  LADO (A)   N_POINTS\n %f %d\n %f %d\n %f %d ", Lx, N1, Ly, N2,
                Lz, N3);
  const char* lead = " EDT File ( ";
  const size_t room = kHeaderBytes - 2 - std::strlen(lead) - std::strlen(sizes) - kKeyBytes;
  std::string shown = binPath;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  char header[kHeaderBytes];
  std::memset(header, ' ', sizeof header);
  const int text = std::snprintf(header, kHeaderBytes - 1, "%s%s%s", lead, shown.c_str(), sizes);
  header[text] = '\0';
  // After the text's zero byte, where readers of the sizes look no more: the cell it was made for.
  if (key != 0) {
    char mark[kKeyBytes + 1];
    const int n = std::snprintf(mark, sizeof mark, "%s%016llx", kKeyLabel, static_cast<unsigned long long>(key));
    std::memcpy(header + text + 2, mark, static_cast<size_t>(n));
  }
  header[kHeaderBytes - 1] = '\n';

  TableFile file;
  bool ok = file.Open(binPath);
  if (ok) {
    ok = std::fwrite(header, 1, kHeaderBytes, file.Stream()) == static_cast<size_t>(kHeaderBytes) &&
         std::fwrite(data, 1, static_cast<size_t>(size), file.Stream()) == static_cast<size_t>(size);
    ok = file.Commit() && ok;
  }
  if (!ok) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "# EDT::SaveBinTable3D, can't write %s (%s): the density table is used from memory and made "
                 "again by later runs; make the tables folder writable (and give it room) to keep it\n",
                 binPath.c_str(), file.Error() != 0 ? std::strerror(file.Error()) : "write failed");
    return false;
  }
  std::fprintf(stderr, "# Binary 3D density table written (%s)\n", path);
  return true;
}

void EDT::MakeLookup() {
  lookup_.Make(DensityBox{{Lx, Ly, Lz}, {N1, N2, N3}}, [this](int i, int j, int k) { return Get(i, j, k); });
}

double EDT::Density(double x, double y, double z) const {
  return lookup_.Ready() ? lookup_.Density(x, y, z) : DensityFromDoubles(x, y, z);
}

void EDT::DensitiesAlong(double x0, double y0, double z0, double dx, double dy, double dz, int count,
                         double* out) const {
  if (lookup_.Ready()) {
    const double p0[3] = {x0, y0, z0}, step[3] = {dx, dy, dz};
    lookup_.Along(p0, step, count, out);
    return;
  }
  double x = x0, y = y0, z = z0;
  for (int n = 0; n < count; ++n, x += dx, y += dy, z += dz) out[n] = DensityFromDoubles(x, y, z);
}

double EDT::DensityFromDoubles(double x, double y, double z) const {
  if (data == nullptr) return 0.0;
  double fx, fy, fz;
  const int i = GridCell(x, 0.5 * Lx, InverseL[0], N1, fx);
  const int j = GridCell(y, 0.5 * Ly, InverseL[1], N2, fy);
  const int k = GridCell(z, 0.5 * Lz, InverseL[2], N3, fz);
  const double* p = data + i * stride1 + j * stride2 + k;
  double v[8] = {p[0],           p[1],           p[stride2],           p[stride2 + 1],
                 p[stride1],     p[stride1 + 1], p[stride1 + stride2], p[stride1 + stride2 + 1]};
  // A corner without a positive density takes the largest of the eight.
  // Written out (not a loop) so that the eight tests compile to straight-line code.
  const bool positive = (v[0] > 0.0) & (v[1] > 0.0) & (v[2] > 0.0) & (v[3] > 0.0) & (v[4] > 0.0) &
                        (v[5] > 0.0) & (v[6] > 0.0) & (v[7] > 0.0);
  if (!positive) {
    double largest = v[0];
    for (double w : v) largest = w > largest ? w : largest;
    for (double& w : v) if (!(w > 0.0)) w = largest;
  }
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

void BuildIADS(Crystal& crystal, const char* name, const EDT1D* radial, std::uint64_t key) {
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
  }
  // One line per table: a countdown of backspaces fills a log file with thousands of characters.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "# Density table %s: 100%% in %.1f s\n", name, seconds);
  const long bad = FirstNonFinite(table);
  if (bad >= 0) {
    Fatal(kCannotReadStatus, Formatted("# Error: BuildIADS, the superposition for %s is not a finite number at grid value %ld: the "
                 "radial densities (N??.den) of this layer's atoms cannot be right; check them\n",
                 name, bad));
  }
  const std::string path = std::string(DensityTablesDirectory()) + name;
  table.SaveBinTable3D(path.c_str(), key);
  table.MakeLookup();
}

}  // namespace morvex
