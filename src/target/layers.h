// The target as a stack of layers: one crystal per layer with its electron
// density, the front and back surfaces, and the search for the layer at a depth.
#pragma once

#include <string>
#include <vector>

#include "core/atom.h"
#include "core/crystal_frame.h"
#include "core/exit_status.h"
#include "core/list.h"
#include "target/crystal.h"
#include "target/edt1d.h"
#include "target/layer_record.h"
#include "target/random_medium.h"

namespace morvex {

// Depths that bound the target and the lengths of the partner search, angstrom.
struct LayerGeometry {
  double cellRange = 1.5;  // cells
  double interactionRadius = 2.7155;
  double ghiLimit = 0.1;
  double simultaneousDistance = 0.5;
  double BackSurface = 0.0;
  double FrontSurface = 0.0;
};

// The search lengths of a target from the input's values: the ghi limit gains
// the length tolerance, a negative simultaneous distance counts as 0.
LayerGeometry SearchLengths(double interactionRadius, double ghiLimit, double simultaneousDistance);

// Slots of the isolated-atom densities, by species index (1 to 9 used).
constexpr int kIsolatedDensitySlots = 11;

// The part of the target model that the layers are built from and into, so
// that building them needs none of the physics tables.
struct TargetLayers {
  List<Species> species;  // 1-based species indices refer to this list
  CrystalFrame frame;
  List<LayerRecord> layers;  // in depth order
  LayerGeometry geometry;
  List<Crystal> crystals;  // one per layer
  // One per layer: its matter without a cell, where it is amorphous.
  std::vector<RandomMedium> media;
  EDT1D isolatedDensity[kIsolatedDensitySlots];
};

// How the layers are built: with their density tables (a worker; EDTCreate
// makes a layer's table in any case), and with the layer report.
struct LayerBuild {
  bool withTables = false;
  bool verbose = false;
};

// Builds one crystal per layer record of the model (a default silicon layer
// when the list is empty; a lone layer without sites gets the diamond basis of
// atom 1), the surfaces of the target, and each layer's electron density table.
// Verbose prints the layer report and writes "Layer_%02d.xyz" files into the
// current directory.
void BuildLayers(TargetLayers& model, const LayerBuild& how);

// Name of the layer's density table: the given one without the reader's final
// blank, or "EDT_" followed by the symbols and their proportions ("EDT_GaAs").
std::string DensityTableName(const LayerRecord& layer, const List<Species>& species);

// A radial density file (N??.den, in EDTDIR) that a layer's electron density
// table is made from.
struct RadialDensityUse {
  int layer = 0;       // from 1
  std::string table;   // the layer's density table, made from it
  int species = 0;     // index in the species list
  int Z = 0;
  std::string file;    // "N14.den"
};

// The radial densities the layers need: those of every species on the sites
// of each layer whose density table is to be made (EDTCreate 1, or no table of
// its name, text or binary, in EDTDIR). A lone layer without sites counts with
// the diamond basis it will get.
std::vector<RadialDensityUse> RadialDensitiesNeeded(const List<LayerRecord>& layers, const List<Species>& species);

// True when a moving atom at this depth must look for another layer: it is
// between the surfaces and outside the current layer's closed range.
bool LayerChangeNeeded(const LayerGeometry& target, const LayerRecord& current, double depth);

// Position (from 0) of the first layer with XMin < depth < XMax; -1 when none.
int FindLayer(const List<LayerRecord>& layers, double depth);

}  // namespace morvex
