// The collision engine of a process (binary-collision approximation): finds
// which of the candidate lattice atoms ahead of the moving atom it strikes
// together, shares the energy among them and the electrons, launches the
// recoils, and moves atoms in free flight until they stop or leave.
// Units: angstrom, eV, amu, seconds.
#pragma once

#include <cstdint>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/exit_status.h"
#include "core/list.h"
#include "core/vector.h"

namespace morvex {

struct DamageProfile;
class EDT;
class EnginePhysics;
class Scattering;
struct LayerRecord;

// Two lattice sites closer than this (angstrom) are one site. The absolute
// position of a site is rebuilt every step from the cell origin, which drifts
// by rounding as the moving atom's absolute and cell positions are advanced
// separately; the drift stays many orders below this, and this stays far below
// any interatomic distance.
constexpr double kSameSiteDistance = 1e-3;
// Cell edges of silicon, the default crystal (angstrom).
constexpr double kSiliconCellEdge = 5.431;

class Target {
 public:
  Target() = default;

  void Init(const Vector& cellEdges, double interactionRadius, double ghiLimit,
            double thresholdEnergy, double sd2, double temperature);

  // One collision step of the first atom of `moving`. -1 when no candidate
  // is left once the partners of the previous step are excluded (the caller
  // then flies the atom), else the number of partners.
  int Collide(List<Atom>& finished, List<Atom>& moving, Scattering& scattering, const EDT* density,
              const LayerRecord& layer);

  // Evaluates the candidates and chooses the simultaneous partners; returns
  // their number (0 when every candidate was a previous partner).
  int Phase1(Scattering& scattering, double& ratio, double& sumT, Vector& displacement,
             Vector& newDir);

  // Electronic loss (eV) of the collision: the local losses of the partners
  // and the path loss of the step.
  double CollisionLoss(const EDT* density, double E1, const Vector& displacement,
                       const Vector& newDir);
  // Renormalises so that energy is conserved; sets Working.Energy.
  double ShareEnergy(double ratio, double sumT, double Q);
  void CreateRecoils(List<Atom>& finished, List<Atom>& moving, double r, const LayerRecord& layer);
  void Makecollision(List<Atom>& finished, List<Atom>& moving, const Vector& displacement,
                     const Vector& newDir);

  // Free flight of the first atom of `moving`, with its exits through the
  // front (depth below FrontSurface) and the back.
  void IncrementPosition(List<Atom>& finished, List<Atom>& moving, double FrontSurface,
                         double BackSurface, const EDT* density);
  double FlightLoss(const EDT* density, const Atom& atom, const Vector& start,
                    const Vector& displacement);

  // Folds a cell position back into [-Cell/2, Cell/2] per component.
  Vector Fold(const Vector& position) const;
  // Sets the cell of the current crystal (layer changes).
  void SetCell(const Vector& cellEdges);

  // What the engine reads of the run: the physics of a step, the species
  // (1-based indices) and the wafer's frame. Set before the first step.
  EnginePhysics* Physics = nullptr;
  DamageProfile* Damage = nullptr;  // takes the damage events of the steps
  const List<Species>* SpeciesList = nullptr;
  CrystalFrame Frame;

  // The species at 1-based index `index`.
  const Species& SpeciesAt(int index) const;

  List<Atom> Candidates;
  double InteractionRadius = 0.0;  // angstrom
  double GhiLimit = 0.0;           // angstrom
  double ThresholdEnergy = 0.0;    // eV
  double SD2 = 0.0;                // angstrom
  double Temperature = 0.0;        // K
  List<Atom> Partners;
  // Absolute lattice sites (undisplaced) of the partners of the last collision step.
  List<Vector> PreviousPartners;
  Atom Working;
  Atom Projectile;
  Vector HalfCell{0.5 * kSiliconCellEdge, 0.5 * kSiliconCellEdge, 0.5 * kSiliconCellEdge};
  Vector Cell{kSiliconCellEdge, kSiliconCellEdge, kSiliconCellEdge};
  Vector BeamDir = UnitX;

  // Run-wide: candidates dropped as partners of the previous step, and the
  // partners of all collision steps.
  int32_t RepeatedPartners = 0;
  long double PartnerTotal = 0;

  // Energy given to the electrons by the last collision step after the
  // renormalisation (eV): with the projectile's and the partners' shares it
  // makes up the projectile's energy before the step.
  double ChargedLoss = 0.0;
};

}  // namespace morvex
