// An amorphous solid as a moving atom meets it: atoms at random places at the
// layer's atomic density and composition, with no cell and no orientation.
// Atoms within the interaction radius of the path form a Poisson process
// along it, so the path to the next one is exponential with mean
// 1 / (n pi R^2) and its squared impact parameter is uniform on [0, R^2).
// The electron density along a path is the solid's own distribution of
// densities, stratified into one value per point of the path loss.
// Lengths in angstrom.
#pragma once

#include <array>
#include <vector>

#include "core/atom.h"
#include "core/list.h"
#include "target/crystal.h"

namespace morvex {

// Points of the electronic loss along a path: one stratum of the density distribution each.
constexpr int kMediumDensityPoints = 30;

// What the last search of a moving atom drew, so that its next search, after
// the collision, meets the same atoms there again and draws only where
// nothing was drawn: an atom of the medium is drawn once. Without it the
// stretch searched beyond the nearest partner (for simultaneous partners)
// would be drawn twice, and the medium would stop ions as if it were denser.
struct MediumMemory {
  static constexpr int kMaxAtoms = 16;
  struct Drawn {
    Vector abs;        // absolute position, angstrom
    LatticeAtom kind;  // species and basis site
  };
  bool valid = false;
  // The atom that searched: its origin, species and collisions then.
  Vector org;
  int element = 0;
  int collisions = 0;
  // The cylinder drawn: from `start` along the unit `dir`, path distances
  // `from` to `to`, within the interaction radius.
  Vector start, dir;
  double from = 0.0, to = 0.0;
  int count = 0;
  Drawn atoms[kMaxAtoms];
};

class RandomMedium {
 public:
  RandomMedium() = default;
  // The medium of a layer's crystal: its atomic density, the share of each
  // basis site (sites of a compound hold different numbers of atoms per
  // cell), its search lengths, and its cell's electron density table when it has one.
  explicit RandomMedium(const Crystal& crystal);

  // Fills `partners` with the atoms the moving atom meets next, placed at
  // random ahead of it beyond its Ghi: the nearest within the interaction
  // radius and those that collide with it at once, by the crystal's rule of
  // simultaneous partners. Atoms outside the target's surfaces are not
  // there. Where the atom's last search drew (`memory`), the atoms drawn
  // then, less those it struck (`struck`, absolute), are met again and none
  // is drawn anew; `memory` then holds this search. `nearAtoms` gets the
  // partners within 3 A of the atom (absolute positions), `b2` the smallest
  // squared impact parameter. Returns the number of partners; with none (the
  // path does not come back into the target), the atom's Ghi becomes the
  // length searched.
  int FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                   List<Vector>& nearAtoms, MediumMemory& memory, const List<Vector>& struck) const;

  // Mean path between atoms within the interaction radius (angstrom).
  double MeanFreePath() const { return meanFreePath_; }
  double NumberDensity() const { return numberDensity_; }  // atoms per A^3
  // The electron density of the points of a path (electrons per A^3), or
  // nullptr without a density table.
  const double* PathDensities() const { return hasDensities_ ? pathDensities_.data() : nullptr; }
  // The mean of those densities (electrons per A^3), 0 without a table.
  double MeanPathDensity() const;
  // The mean atomic number of the medium's atoms, by their share of the solid.
  double MeanAtomicNumber(const List<Species>& species) const;

  // The stratified densities of a table of values sampled uniformly over
  // the solid: the midpoints of kMediumDensityPoints equal strata of the
  // sorted values, in an order that interleaves low and high densities so
  // that no part of a path is denser than another.
  static std::array<double, kMediumDensityPoints> Stratified(std::vector<double> values);

 private:
  // What a random atom can be: a basis site with its probability, and the
  // species it holds.
  struct Kind {
    double cumulative = 0.0;  // probability of this kind and those before it
    LatticeAtom site;         // species, second species, fraction and basis site
  };
  LatticeAtom DrawAtom(RanmarState& rng) const;

  std::vector<Kind> kinds_;
  double numberDensity_ = 0.0;   // atoms per A^3
  double radius2_ = 0.0;         // squared interaction radius, A^2
  double meanFreePath_ = 0.0;    // angstrom
  double simultaneousDistance_ = 0.0;
  double ghiLimit_ = 0.0;
  std::array<double, kMediumDensityPoints> pathDensities_{};
  bool hasDensities_ = false;
};

}  // namespace morvex
