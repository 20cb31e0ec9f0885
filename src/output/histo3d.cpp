/*
 * Turns the final positions of one species' virtual ions into a 50-cell-per-axis concentration
 * grid and a raw point listing. Add appends each point to the spool and widens running ranges that
 * start at zero, so every range includes the origin. Save bins the spooled points over the ranges
 * as they stand, scales the weights to atoms/cm^3, and writes a binary map, plus a text map when
 * asked. SaveCoordinates streams the points back out unchanged. LateralMomentsOf reads the same
 * spool twice: once for the weighted means, then once for the pooled spread about them.
 */
#include "output/histo3d.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/check.h"
#include "output/output_folder.h"

namespace morvex {


namespace {

// 50^3 = 125000 cells, all held in memory by Save.
constexpr int kCellCount = kMapCells * kMapCells * kMapCells;
// Fraction of a range per cell.
constexpr double kCellFraction = 1.0 / kMapCells;
// A range of zero width (every point at one y, or no point below the
// surface) still gets cells this thick, angstrom, so that its points fill
// one layer of cells with a finite concentration.
constexpr double kFlatRangeCell = 1.0;
constexpr double kAngstromPerCm = 100000000.0;
constexpr double kCubicCmPerCubicAngstrom = 1e-24;
constexpr double kNmPerAngstrom = 0.1;

std::string TwoDigits(int index) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%02d", index);
  return buffer;
}

// A 500 angstrom range gives 10 angstrom cells; a zero range falls back to kFlatRangeCell.
double CellSize(double range) {
  const double size = kCellFraction * range;
  return size > 0.0 ? size : kFlatRangeCell;
}

// Cell of a coordinate measured from the start of its range, in cells: a
// point exactly at the end of the range belongs to the last cell.
int CellIndex(double cells) {
  if (!(cells < kMapCells)) return kMapCells - 1;
  return cells > 0.0 ? static_cast<int>(cells) : 0;
}

// Little-endian whatever the host.
void PutInt32(std::string& out, std::int32_t value) {
  // The unsigned copy keeps the two's-complement bits, so the shifts are defined for negative
  // values.
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutDouble(std::string& out, double value) {
  std::uint64_t u;
  // memcpy takes the double's bit pattern without breaking aliasing rules; its bytes go out low
  // first, as in PutInt32.
  std::memcpy(&u, &value, sizeof(u));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

[[noreturn]] void NotWritten(const char* operation, const OutputFolder& folder, const std::string& name) {
  Fatal(kCannotWriteStatus, CannotWrite(operation, folder.FilePath(name), errno));
}

}  // namespace

void Histo3D::Clear() {
  points.clear();
  // The ranges restart at 0, not at the first point, so they keep holding 0 after a Clear.
  xmax = ymin = ymax = zmin = zmax = 0.0;
}

void Histo3D::Add(const Vector& position, double weight, double distance) {
  points.push_back({position.x, position.y, position.z, weight, distance});
  xmax = std::max(xmax, position.x);
  ymin = std::min(ymin, position.y);
  ymax = std::max(ymax, position.y);
  zmin = std::min(zmin, position.z);
  zmax = std::max(zmax, position.z);
}

LateralMoments LateralMomentsOf(const Histo3D& map, double backSurface) {
  // Points in front of the surface, past backSurface, or without weight are left out of both
  // passes.
  auto inside = [&](const FinalPoint& p) { return p.x >= 0.0 && p.x <= backSurface && p.weight > 0.0; };
  double w = 0.0, y = 0.0, z = 0.0;
  map.points.ForEach(0, [&](const FinalPoint& p) {
    if (!inside(p)) return;
    w += p.weight;
    y += p.weight * p.y;
    z += p.weight * p.z;
  });
  LateralMoments m;
  if (!(w > 0.0)) return m;
  y /= w;
  z /= w;
  double m2 = 0.0, m4 = 0.0;
  // The second pass needs the means the first pass produced.
  map.points.ForEach(0, [&](const FinalPoint& p) {
    if (!inside(p)) return;
    for (const double d : {p.y - y, p.z - z}) {
      m2 += p.weight * d * d;
      m4 += p.weight * d * d * d * d;
    }
  });
  // Each point adds two deviations, one for y and one for z, hence 2w. Two equal points at (1,1)
  // and (-1,-1) give w=2, means 0, m2=4/4=1, m4=1, kurtosis 1.
  m2 /= 2.0 * w;
  m4 /= 2.0 * w;
  m.known = m2 > 0.0;
  m.straggleNm = std::sqrt(m2) * 0.1;
  m.kurtosis = m.known ? m4 / (m2 * m2) : 0.0;
  return m;
}

void Histo3D::Save(const OutputFolder& folder, int index, double dose, double windowArea, int ascii) {
  // The cells are rebuilt from scratch, so Save can run again after more Adds.
  cells.assign(kCellCount, 0.0);
  // x is counted from the surface.
  const double dx = CellSize(xmax);
  const double dy = CellSize(ymax - ymin);
  const double dz = CellSize(zmax - zmin);
  double total = 0.0, outside = 0.0;
  points.ForEach(0, [&](const FinalPoint& p) {
    // A negative x means the ion left through the surface. It fills no cell, yet it still counts
    // in total, so it lowers every concentration.
    if (p.x >= 0.0) {
      // With dy=10, ymin=-200 and y=-55: (-55+200)/10=14.5, so v=14.
      const int u = CellIndex(p.x / dx), v = CellIndex((p.y - ymin) / dy), w = CellIndex((p.z - zmin) / dz);
      cells[(u * kMapCells + v) * kMapCells + w] += p.weight;
    } else {
      outside += p.weight;
    }
    total += p.weight;
  });
  if (!(total > 0.0)) Fatal(kEmptyMapStatus, "RealIons <=0\n");

  const double volume = dx * dy * dz;  // cubic angstrom
  // dose/total*windowArea/volume is in atoms per cm^2 per angstrom; times 1e8 angstrom/cm it is
  // atoms/cm^3. Example: dose 1e15, total 100, window 1e6, volume 1000 gives 1e24 per unit of
  // weight.
  const double factor = dose / total * windowArea / volume * kAngstromPerCm;
  for (double& c : cells) c *= factor;

  const std::string number = TwoDigits(index);
  if (ascii) {
    std::string text;
    text.reserve(static_cast<std::size_t>(kCellCount) * 56 + 512);
    char line[160];
    std::snprintf(line, sizeof(line), "# Real Ions    = %.1f\n", total);
    text += line;
    std::snprintf(line, sizeof(line), "# Virtual Ions = %d\n", static_cast<int>(points.size()));
    text += line;
    std::snprintf(line, sizeof(line), "# Real Ions outside = %4.2f %%\n", outside * 100.0 / total);
    text += line;
    std::snprintf(line, sizeof(line), "# Volume cell  = %g cm^3\n", volume * kCubicCmPerCubicAngstrom);
    text += line;
    text += "# Format:\n";
    text += "#   X (nm)     Y (nm)     Z (nm) Conc(at/cm^3)\n";
    // Blank lines after every run of z and every block of y: the grid that
    // gnuplot's surface plots read.
    for (int i = 0; i < kMapCells; ++i) {
      for (int j = 0; j < kMapCells; ++j) {
        for (int k = 0; k < kMapCells; ++k) {
          // Each line gives the lower corner of its cell in nm, followed by that cell's
          // concentration.
          std::snprintf(line, sizeof(line), "%10.2f %10.2f %10.2f %13.4g\n", i * dx * kNmPerAngstrom,
                        (j * dy + ymin) * kNmPerAngstrom, (k * dz + zmin) * kNmPerAngstrom,
                        cells[(i * kMapCells + j) * kMapCells + k]);
          text += line;
        }
        text += "\n";
      }
      text += "\n";
    }
    const std::string name = "Ion." + number + ".histo3D.dat";
    if (!folder.Rewrite(name, text)) NotWritten("Histo3D::Save", folder, name);
  }

  std::string binary;
  binary.reserve(kBinaryMapBytes);
  for (int axis = 0; axis < 3; ++axis) PutInt32(binary, kMapCells);
  // The x range is written as starting at 0 because x is counted from the surface.
  for (double value : {0.0, xmax, ymin, ymax, zmin, zmax}) PutDouble(binary, value);
  for (double c : cells) PutDouble(binary, c);
  // 12 + 48 + 125000*8 = 1000060 bytes.
  MORVEX_CHECK(binary.size() == kBinaryMapBytes, "histo3d.cpp");
  const std::string name = "Ion." + number + ".histo3D.bin";
  if (!folder.Rewrite(name, binary)) NotWritten("Histo3D::Save", folder, name);
}

void Histo3D::SaveCoordinates(const OutputFolder& folder, int index, double dose) const {
  const std::string name = "Ion." + TwoDigits(index) + ".coordinates.dat";
  // Written as the points are read back: the list may be far larger than memory.
  AtomicFile file;
  if (!file.Open(folder.FilePath(name))) NotWritten("Histo3D::SaveCoordinates", folder, name);
  std::string text = "# Format\n";
  text += "#    X (A)      Y (A)      Z (A) Stat. Weigth Dist. travel. (A)\n";
  // Flushing every 1 MiB keeps the text buffer bounded however many points there are.
  constexpr std::size_t kFlushBytes = 1 << 20;
  char line[200];
  double weights = 0.0;
  points.ForEach(0, [&](const FinalPoint& p) {
    std::snprintf(line, sizeof(line), "%10.2f %10.2f %10.2f %12.6f %10.2f\n", p.x, p.y, p.z, p.weight,
                  p.distance);
    text += line;
    weights += p.weight;
    if (text.size() >= kFlushBytes) {
      file.Write(text);
      text.clear();
    }
  });
  text += "# Dose (at/cm^2) Real_Ions Virtual_Ions\n";
  // The weight total also includes points that left through the surface.
  std::snprintf(line, sizeof(line), "# %14g %9.0f %12d\n", dose, weights, VirtualIons());
  text += line;
  file.Write(text);
  if (!file.Commit()) NotWritten("Histo3D::SaveCoordinates", folder, name);
}

}  // namespace morvex
