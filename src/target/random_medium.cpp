#include "target/random_medium.h"

#include <algorithm>
#include <cmath>

namespace morvex {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Beyond the surfaces by this much (angstrom) a flight ends the atom's way through the target.
constexpr double kPastExit = 1e-6;
// Flight of an atom whose line never meets the target again (angstrom).
constexpr double kFarFlight = 4096.0;
// The point of a path that takes stratum k (from the lowest density): low
// and high strata alternate, so every pair of points holds as much density
// as any other and no part of a path is denser than another.
constexpr int PointOfStratum(int k) {
  return k < kMediumDensityPoints / 2 ? 2 * k : 2 * (kMediumDensityPoints - 1 - k) + 1;
}
static_assert(kMediumDensityPoints % 2 == 0);

// Two unit vectors across the unit vector d, making a right-handed frame with it.
void Across(const Vector& d, Vector& e1, Vector& e2) {
  const Vector helper = std::fabs(d.x) < 0.9 ? UnitX : Vector(0.0, 1.0, 0.0);
  e1 = Cross(d, helper).Normalized();
  e2 = Cross(d, e1);
}

// The exponential gap (angstrom) of a Poisson process with this mean; the
// draw is in [0, 1), so 1 - u never vanishes.
double Gap(RanmarState& rng, double mean) { return -mean * std::log(1.0 - Uniform(rng)); }

}  // namespace

RandomMedium::RandomMedium(const Crystal& crystal) {
  numberDensity_ = crystal.AtomicDensity * 1e-24;
  radius2_ = crystal.InteractionRadius * crystal.InteractionRadius;
  meanFreePath_ = numberDensity_ > 0.0 && radius2_ > 0.0 ? 1.0 / (numberDensity_ * M_PI * radius2_) : 0.0;
  simultaneousDistance_ = crystal.SimultaneousDistance;
  ghiLimit_ = crystal.GhiLimit;

  // A basis site holds as many atoms per cell as its lattice type puts there.
  std::vector<int> count;
  std::vector<LatticeAtom> site;
  for (const LatticeAtom& a : crystal.Atoms) {
    if (a.Site >= count.size()) {
      count.resize(a.Site + 1u, 0);
      site.resize(a.Site + 1u);
    }
    if (count[a.Site]++ == 0) site[a.Site] = a;
  }
  int total = 0;
  for (int c : count) total += c;
  double cumulative = 0.0;
  for (size_t s = 0; s < count.size(); ++s) {
    if (count[s] == 0) continue;
    cumulative += static_cast<double>(count[s]) / total;
    site[s].Position = NullVector;
    kinds_.push_back({cumulative, site[s]});
  }
  if (!kinds_.empty()) kinds_.back().cumulative = 1.0;

  const EDT& table = crystal.Density3D;
  if (!table.Empty() && table.N1 > 0 && table.N2 > 0 && table.N3 > 0) {
    std::vector<double> values;
    values.reserve(static_cast<size_t>(table.N1) * table.N2 * table.N3);
    for (int i = 0; i < table.N1; ++i)
      for (int j = 0; j < table.N2; ++j)
        for (int k = 0; k < table.N3; ++k) values.push_back(table.Get(i, j, k));
    pathDensities_ = Stratified(std::move(values));
    hasDensities_ = true;
  }
}

std::array<double, kMediumDensityPoints> RandomMedium::Stratified(std::vector<double> values) {
  std::array<double, kMediumDensityPoints> out{};
  if (values.empty()) return out;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  for (int k = 0; k < kMediumDensityPoints; ++k) {
    // The midpoint of stratum k, so the sum over the strata is the midpoint
    // rule of the loss averaged over the solid's volume.
    const size_t at = std::min(n - 1, static_cast<size_t>((k + 0.5) / kMediumDensityPoints * n));
    out[PointOfStratum(k)] = values[at];
  }
  return out;
}

double RandomMedium::MeanPathDensity() const {
  if (!hasDensities_) return 0.0;
  double sum = 0.0;
  for (double rho : pathDensities_) sum += rho;
  return sum / kMediumDensityPoints;
}

double RandomMedium::MeanAtomicNumber(const List<Species>& species) const {
  double mean = 0.0, before = 0.0;
  for (const Kind& k : kinds_) {
    const LatticeAtom& a = k.site;
    const double z = a.Fraction * species.Goto(a.Element1).Z + (1.0 - a.Fraction) * species.Goto(a.Element2).Z;
    mean += (k.cumulative - before) * z;
    before = k.cumulative;
  }
  return mean;
}

LatticeAtom RandomMedium::DrawAtom(RanmarState& rng) const {
  const double u = Uniform(rng);
  const Kind* kind = &kinds_.back();
  for (const Kind& k : kinds_) {
    if (u < k.cumulative) {
      kind = &k;
      break;
    }
  }
  LatticeAtom a = kind->site;
  // A shared site holds its first species with its fraction.
  a.Element = a.Fraction >= 1.0 || Uniform(rng) < a.Fraction ? a.Element1 : a.Element2;
  return a;
}

namespace {

// An atom ahead of the moving one: path distance and squared impact
// parameter (angstrom), its position relative to the moving atom, its kind
// when it was drawn before.
struct Ahead {
  double p = 0.0, bb = 0.0;
  Vector v;
  const LatticeAtom* kind = nullptr;
};

// Whether the point `q` (absolute) lies in the cylinder the memory drew.
bool InDrawnRegion(const MediumMemory& m, const Vector& q, double radius2) {
  const Vector u = q - m.start;
  const double along = Dot(u, m.dir);
  return along >= m.from && along <= m.to && u.Norm2() - along * along < radius2;
}

// Struck atoms are the engine's previous partners, at the positions drawn.
bool WasStruck(const List<Vector>& struck, const Vector& q) {
  constexpr double kSame2 = 1e-12;  // angstrom^2
  for (const Vector& s : struck) {
    if ((s - q).Norm2() < kSame2) return true;
  }
  return false;
}

}  // namespace

int RandomMedium::FindPartners(List<Atom>& partners, Atom& atom, double& b2, const PartnerSearch& search,
                               List<Vector>& nearAtoms, MediumMemory& memory, const List<Vector>& struck) const {
  nearAtoms.Clear();
  b2 = radius2_;
  const Vector& d = atom.Dir;
  const Vector R = atom.Position;
  const Vector origin = atom.Abs - R;
  const double oldGhi = atom.Ghi + kLengthTolerance;

  // The stretch of the path inside the target: atoms lie only there.
  const double z0 = DepthOf(search.frame, atom.Abs);
  const double dz = DepthOf(search.frame, atom.Abs + d) - z0;
  double pIn = oldGhi, pOut = kFarFlight;
  if (dz > 0.0) {
    pIn = std::max(pIn, (search.zFront - z0) / dz);
    pOut = (search.zBack - z0) / dz;
  } else if (dz < 0.0) {
    pIn = std::max(pIn, (search.zBack - z0) / dz);
    pOut = (search.zFront - z0) / dz;
  } else if (z0 < search.zFront || z0 > search.zBack) {
    pOut = -1.0;
  }
  if (kinds_.empty() || meanFreePath_ <= 0.0) pOut = -1.0;

  // The atoms the last search of this atom drew and it did not strike, where
  // they lie ahead in this search's cylinder, nearest first.
  const bool remembered = memory.valid && memory.org == atom.Org && memory.element == atom.Element &&
                          memory.collisions + 1 == atom.Collisions;
  Ahead known[MediumMemory::kMaxAtoms];
  int knownCount = 0;
  if (remembered) {
    for (int i = 0; i < memory.count; ++i) {
      const MediumMemory::Drawn& a = memory.atoms[i];
      if (WasStruck(struck, a.abs)) continue;
      const Vector v = a.abs - atom.Abs;
      const double p = Dot(v, d);
      const double bb = v.Norm2() - p * p;
      if (p <= pIn || p > pOut || bb >= radius2_) continue;
      known[knownCount++] = {p, bb, v, &a.kind};
    }
    std::sort(known, known + knownCount, [](const Ahead& x, const Ahead& y) { return x.p < y.p; });
  }

  MediumMemory drawn;
  drawn.valid = true;
  drawn.org = atom.Org;
  drawn.element = atom.Element;
  drawn.collisions = atom.Collisions;
  drawn.start = atom.Abs;
  drawn.dir = d;
  drawn.from = pIn;

  Vector e1, e2;
  Across(d, e1, e2);
  // The next atom drawn anew: not where the last search drew.
  double pFresh = pIn;
  auto nextFresh = [&]() {
    while (true) {
      pFresh += Gap(search.rng, meanFreePath_);
      Ahead a;
      a.p = pFresh;
      a.bb = radius2_ * Uniform(search.rng);
      const double phi = kTwoPi * Uniform(search.rng);
      const double b = std::sqrt(a.bb);
      a.v = pFresh * d + (b * std::cos(phi)) * e1 + (b * std::sin(phi)) * e2;
      if (pFresh > pOut || !remembered || !InDrawnRegion(memory, atom.Abs + a.v, radius2_)) return a;
    }
  };
  Ahead fresh = nextFresh();
  int nextKnown = 0;

  double dMin = 0.0, window = -1.0, b2First = 0.0;
  while (true) {
    const bool fromMemory = nextKnown < knownCount && known[nextKnown].p < fresh.p;
    const Ahead a = fromMemory ? known[nextKnown] : fresh;
    if (a.p > pOut || (window >= 0.0 && a.p > window)) break;
    if (fromMemory) {
      ++nextKnown;
    } else {
      fresh = nextFresh();
    }
    const LatticeAtom kind = a.kind != nullptr ? *a.kind : DrawAtom(search.rng);
    if (drawn.count < MediumMemory::kMaxAtoms) {
      drawn.atoms[drawn.count++] = {atom.Abs + a.v, kind};
    } else {
      drawn.valid = false;  // too many to remember: the next search draws afresh
    }
    if (window < 0.0) {
      dMin = a.p;
      window = a.p + simultaneousDistance_;
      b2First = a.bb;
    } else {
      // Partners behind the nearest act with it only inside the reduced radius.
      const double limit = radius2_ - (a.p - dMin) * (a.p - dMin);
      if (!(a.bb <= limit && b2First <= limit)) continue;
    }
    Atom partner(kind);
    partner.Position = R + a.v;
    partner.Abs = NullVector;
    partner.Org = partner.Position;
    partners.Add(partner);
    if (a.v.Norm2() <= kNearAtomRadius2) nearAtoms.Add(partner.Position + origin);
    if (a.bb < b2) b2 = a.bb;
  }
  if (window >= 0.0) {
    drawn.to = window;
    memory = drawn;
    return partners.NumberOfElements();
  }

  // No atom ahead: the atom flies out of the target at once, or, where its
  // line never meets the target, far.
  memory.valid = false;
  const double radius = std::sqrt(radius2_);
  double flight = kFarFlight;
  if (dz > 0.0) flight = (search.zBack + radius - z0) / dz + kPastExit;
  if (dz < 0.0) flight = (search.zFront - radius - z0) / dz + kPastExit;
  atom.Ghi = std::max({flight, oldGhi, ghiLimit_});
  return 0;
}

}  // namespace morvex
