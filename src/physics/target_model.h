// The target model of a run: the species, the screening choices, the wafer's
// frame, the layers with their crystals, and every table the physics reads
// (isolated-atom densities, stopping and friction tables). Built at setup and
// read afterwards; the stopping and friction tables fill on first use.
#pragma once

#include "physics/electronic_straggling.h"
#include "physics/inel.h"
#include "physics/screening.h"
#include "physics/stopping.h"
#include "target/layers.h"

namespace morvex {

// Species, frame, layers, crystals and isolated densities come from
// TargetLayers (target/layers.h): the layers are built without the physics tables.
struct TargetModel : TargetLayers {
  SpecificPotentials potentials;
  STP stopping;
  ElectronicStraggling straggling;
  Inel friction;
};

}  // namespace morvex
