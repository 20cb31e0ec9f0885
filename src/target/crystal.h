// The lattice model of one layer: the atoms of a few cells generated from the
// basis sites, the working set of atoms within reach of the first site, the
// partner search of a moving atom, and the electron density of the unit cell.
// The search runs over the neighbourhood of one basis site, its centre: the
// first site at first, the site of the atom a random turn is made around after that.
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

// Lattice atoms this close to the moving atom (angstrom) are its near atoms,
// whose field the loss along a collision path feels.
constexpr double kNearAtomRadius = 3.0;
// Its square: for doubles, sqrt(r2) <= 3 exactly when r2 <= 9 (the square
// root is correctly rounded, and the next double above 9 has a root above 3).
constexpr double kNearAtomRadius2 = kNearAtomRadius * kNearAtomRadius;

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
  // Makes the neighbourhood of basis site s the one searched, with the atom
  // of that site at the origin, unturned. A turn around an atom must use the
  // neighbourhood of the atom's own site: sites of a compound differ in their
  // surroundings (four oxygens round a silicon of silica, two silicons round
  // an oxygen).
  void CentreOn(int s);
  // The basis site whose neighbourhood is searched.
  int CentreSite() const { return centre_; }
  // Turns the searched neighbourhood: working position = M (row by row)
  // times the reference position; returns the atom count.
  int Orient(const double M[9]);
  void ResetOrientation();
  // Working (turned) position of the i-th atom of the searched neighbourhood, from 0.
  Vector SitePosition(int i);
  // The atom of the searched neighbourhood nearest to `point` (the first of
  // equal distances), with its working position.
  LatticeAtom NearestSite(const Vector& point);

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

  // The sites of the working set (the neighbourhood of site 0) in list order,
  // at their reference positions; the turned positions of the searched
  // neighbourhood are those of SitePosition.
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
  // The working set by coordinate, for the search: reference and turned
  // positions, and each site's displacement bound, for the test of which
  // sites can matter to a search. The layout is filled again when the working
  // set changes, the bounds when the amplitudes or the radius change.
  struct SiteArrays {
    std::vector<LatticeAtom> sites;       // the working set's records, reference positions
    std::vector<double> refX, refY, refZ;  // reference positions, angstrom
    std::vector<double> x, y, z;           // turned positions, angstrom
    std::vector<double> bound;    // largest thermal displacement, angstrom
    std::vector<double> near2;    // (3 A + bound)^2
    std::vector<double> reach2;   // (interaction radius + bound)^2
    std::vector<uint64_t> matters;  // one bit per site: of the search under way
    std::vector<double> closest;  // least distance from the origin of the sites from i on, angstrom
    std::vector<uint8_t> species;   // the species of the working set
    double amplitude[kThermalSlots] = {};  // the amplitudes the bounds were made with
    double radius2 = -1.0;  // the squared interaction radius the bounds were made with, A^2
    bool layoutStale = true;
    bool boundsStale = true;
  };
  // The searched neighbourhood as a list: the working set for site 0.
  const List<LatticeAtom>& CentreList() const { return centre_ == 0 ? Atoms : Neighbours[centre_]; }
  // The search arrays of the centre.
  SiteArrays& Layout() { return layouts_[static_cast<size_t>(centre_)]; }
  const SiteArrays& Layout() const { return layouts_[static_cast<size_t>(centre_)]; }
  // Makes the layout of the centre hold its neighbourhood (unturned after a change of it).
  void UpdateLayout();
  // Makes the bounds current for these amplitudes (angstrom per species).
  void UpdateSiteBounds(const double* amplitudes);
  // Marks the arrays of every site for refilling after a change of the neighbourhoods.
  void WorkingSetChanged() {
    for (SiteArrays& t : layouts_) {
      t.layoutStale = true;
      t.boundsStale = true;
    }
  }
  LatticeAtom SiteAt(size_t i) const {
    const SiteArrays& t = Layout();
    LatticeAtom a = t.sites[i];
    a.Position = Vector(t.x[i], t.y[i], t.z[i]);
    return a;
  }
  // One set of search arrays per basis site, filled when the site first becomes the centre.
  std::vector<SiteArrays> layouts_ = std::vector<SiteArrays>(kMaxSites);
  int centre_ = 0;

  void StoreParameters(double cellRange, double interactionRadius, const Vector& cellEdges,
                       double ghiLimit, double simultaneousDistance);
};

}  // namespace morvex
