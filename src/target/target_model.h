// The target model of a run: the species, the screening choices, the wafer's
// frame, the layers with their crystals, and every table the physics reads
// (isolated-atom densities, stopping and friction tables). Built at setup and
// read afterwards; the stopping and friction tables fill on first use.
#pragma once

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/list.h"
#include "physics/inel.h"
#include "physics/screening.h"
#include "physics/stopping.h"
#include "target/crystal.h"
#include "target/edt1d.h"
#include "target/layer_record.h"
#include "target/layers.h"

namespace morvex {

struct TargetModel {
  List<Species> species;  // 1-based species indices refer to this list
  SpecificPotentials potentials;
  CrystalFrame frame;
  List<LayerRecord> layers;  // in depth order
  LayerGeometry geometry;
  List<Crystal> crystals;  // one per layer
  EDT1D isolatedDensity[kIsolatedDensitySlots];
  STP stopping;
  Inel friction;
};

}  // namespace morvex
