// The lattice model of one layer: the atoms of a few cells generated from the
// basis sites, the working set of atoms within reach of the first site, the
// partner search of a moving atom, and the electron density of the unit cell.
// Lengths in angstrom, angles in degrees.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/list.h"
#include "core/ranmar.h"
#include "core/vector.h"
#include "target/crystal_site.h"
#include "target/edt3d.h"
#include "target/thermal.h"

namespace morvex {

// Bravais lattice of a basis site, as the input gives it (printed by LatticeTypeName).
enum LatticeType {
  PRIMITIVE = 1,
  BODY_CENTERED = 2,
  A_END_CENTERED = 3,
  B_END_CENTERED = 4,
  C_END_CENTERED = 5,
  FACE_CENTERED = 6,
};

// Most basis sites of one crystal.
constexpr int kMaxSites = 30;

// What the partner search reads and draws from besides the moving atom: the
// generator, the thermal amplitudes, the frame and the depths of the target's
// surfaces (angstrom).
struct PartnerSearch {
  RanmarState& rng;
  const ThermalTable& thermal;
  const CrystalFrame& frame;
  double zFront;
  double zBack;
};

class Crystal {
 public:
  // A silicon-sized empty crystal (cell edges 5.431 A).
  Crystal() : Crystal(5.431, 5.431, 5.431) {}
  // An empty crystal with these cell edges and the default search lengths.
  Crystal(double a, double b, double c);
  // Null cell edges are replaced by 5.431 A.
  Crystal(double cellRange, double interactionRadius, const Vector& cellEdges, double ghiLimit,
          double simultaneousDistance);

  // Generates the atoms of one basis site (fractional x, y, z) in every cell;
  // returns the number of atoms generated so far.
  int MakeIt1(double x, double y, double z, int type, int firstSpecies, int secondSpecies, double fraction);
  // Turns every position Cartesian and computes the cell quantities; returns the atom count.
  int MakeCell(double a, double b, double c, double alpha, double beta, double gamma);
  // Neighbourhood of the next basis site (fractional x, y, z), nearest first.
  void MakeNeighbors(double x, double y, double z);
  // Stores the search lengths and makes the neighbourhood of site 0 the working set.
  int SetParameters(double cellRange, double interactionRadius, double a, double b, double c,
                    double ghiLimit, double simultaneousDistance);
  // Writes the atoms as an XYZ file in the laboratory frame; returns the atom count.
  int ShowToXMol(const char* path, const List<Species>& species, const CrystalFrame& frame);
  // Working position = M (row by row) times the reference position; returns the atom count.
  int Orient(const double M[9]);
  void ResetOrientation();

  static double SiteDistance(const LatticeAtom& atom, const Vector& point) {
    return (atom.Position - point).Norm();
  }

  // Fills `partners` with the thermally displaced lattice atoms that the moving
  // atom meets next (simultaneous collisions included) and `nearAtoms` with the
  // absolute positions of the displaced atoms within 3 A of it. `b2` receives the
  // smallest squared impact parameter. Returns the number of partners; with
  // none, the atom's Ghi is advanced to the closest miss.
  int FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                   List<Vector>& nearAtoms);

  List<LatticeAtom> Atoms;
  int HalfCells[3] = {3, 3, 3};
  int SiteCount = -1;
  Vector CellEdges;               // a, b, c
  double CellRange = 1.5;         // cells
  double InteractionRadius = 0.0;
  double GhiLimit = 0.0;
  double SimultaneousDistance = 0.0;
  // [0] serves the final selection of simultaneous partners, [1] the cylinder test.
  double InteractionRadius2[2] = {0.0, 0.0};
  double CellVolume = 0.0;        // A^3
  double MeanAtomicRadius2 = 0.0; // A^2
  double AtomicDensity = 0.0;     // atoms per cm^3
  LatticeAtom Current;
  EDT Density3D;
  List<LatticeAtom> Neighbours[kMaxSites];

 private:
  // The working set by coordinate, with each site's displacement bound, for
  // the test of which sites can matter to a search; filled again whenever the
  // working set or the thermal amplitudes change.
  struct SiteBounds {
    std::vector<double> x, y, z;  // angstrom
    std::vector<double> bound;    // largest thermal displacement, angstrom
    std::vector<double> near2;    // (3 A + bound)^2
    std::vector<double> reach2;   // (interaction radius + bound)^2
    std::vector<uint8_t> matters;  // of the search under way
    std::vector<uint8_t> species;  // the species of the working set
    double amplitude[kThermalSlots] = {};  // the amplitudes the bounds were made with
    double radius = -1.0;
    bool stale = true;
  };
  // Makes the bounds current for these amplitudes (angstrom per species).
  void UpdateSiteBounds(const double* amplitudes);
  // Whether the arrays hold the current working set, whose positions alone may be stored anew.
  bool SitesSized() const {
    const size_t n = static_cast<size_t>(Atoms.NumberOfElements());
    return !sites_.stale && sites_.x.size() == n + (n & 1);
  }
  void StoreSitePosition(int i, const Vector& p) {
    sites_.x[static_cast<size_t>(i)] = p.x;
    sites_.y[static_cast<size_t>(i)] = p.y;
    sites_.z[static_cast<size_t>(i)] = p.z;
  }
  SiteBounds sites_;

  // The site thermally displaced with the amplitudes (angstrom) per species:
  // its species drawn for an alloy site, then one draw per axis.
  static LatticeAtom Displaced(const LatticeAtom& site, RanmarState& rng, const double* amplitudes);
  void StoreParameters(double cellRange, double interactionRadius, const Vector& cellEdges,
                       double ghiLimit, double simultaneousDistance);
};

}  // namespace morvex
