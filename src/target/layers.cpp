/*
 * Turns the input's layer records into the target that transport uses. BuildLayers first adds a
 * default silicon layer or diamond basis where sites are missing, and refuses layers it cannot
 * build. Then, for each layer, it builds a crystal from the sites and cell, widens the front and
 * back surfaces, obtains an electron density table, and appends a random medium and the crystal to
 * the model. Density tables are read or made under the name from DensityTableName. For a generated
 * name, a digest of the cell keeps a table made for another cell from being used.
 * RadialDensitiesNeeded applies the same defaults to list in advance the radial density files a
 * build will read, and FindLayer and LayerChangeNeeded locate layers by depth.
 */
#include "target/layers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <system_error>

#include "core/atom.h"
#include "core/check.h"
#include "core/exit_status.h"
#include "target/crystal_site.h"

namespace morvex {

namespace {

// Species indices that take part in the density tables.
constexpr int kFirstDensitySpecies = 1;
// The count arrays have 10 slots (indices 0 to 9), so species above 9 are left out of counts,
// table names and radial density reads.
constexpr int kLastDensitySpecies = 9;

// Declared noreturn, so the checks below need no path after a refusal.
[[noreturn]] void RefuseLayers(const char* message) {
  Fatal(kLayerListStatus, message);
}

// Refuses at start-up what the target cannot be built from.
void CheckLayers(const List<LayerRecord>& layers, int species) {
  char text[400];
  const int count = layers.NumberOfElements();
  if (count > kMaxLayers) {
    std::snprintf(text, sizeof text,
                  "# Error: BuildLayers, the target has %d layers; at most MAXLAYER = %d are possible "
                  "(screening lengths and stopping tables have %d slots): merge or remove layers\n",
                  count, kMaxLayers, kMaxLayers);
    RefuseLayers(text);
  }
  // Layers are numbered from 1, in list order, in the messages.
  int n = 0;
  for (const LayerRecord& layer : layers) {
    ++n;
    if (layer.sites.NumberOfElements() == 0) {
      std::snprintf(text, sizeof text,
                    "# Error: BuildLayers, layer %d ( %g to %g ) has no lattice sites, so it has no atoms: "
                    "give it at least one XTal or XTal2 site\n",
                    n, layer.XMin, layer.XMax);
      RefuseLayers(text);
    }
    for (const CrystalSite& site : layer.sites) {
      // Both species of every site are checked, and index 0 is refused like any index beyond the
      // species list.
      for (int element : {site.element, site.element2}) {
        if (element < 1 || element > species) {
          std::snprintf(text, sizeof text,
                        "# Error: BuildLayers, a site of layer %d holds atom %d but the run defines atoms 1 "
                        "to %d: add the Atom or correct the site\n",
                        n, element, species);
          RefuseLayers(text);
        }
      }
    }
  }
}

// The species that holds the default silicon lattice: silicon when the run
// has it (the default species list puts the implanted boron first), else atom 1.
int DefaultLatticeSpecies(const List<Species>& species) {
  // Species indices are 1-based: the position of the first species with Z 14 is returned, or atom
  // 1 when no species has Z 14.
  int index = 1;
  for (const Species& s : species) {
    if (s.Z == 14) return index;
    ++index;
  }
  return 1;
}

// The diamond basis of silicon.
void AddDiamondSites(LayerRecord& layer, const List<Species>& species) {
  const int atom = DefaultLatticeSpecies(species);
  // Two basis sites on a face-centred lattice, at the origin and at a quarter of the body diagonal
  // in cell fractions: the diamond structure. Both species are the same atom, with fraction 1.
  layer.sites.Add(CrystalSite(Vector(0.0, 0.0, 0.0), atom, atom, 1.0, FACE_CENTERED, 15.0, 15.0));
  layer.sites.Add(CrystalSite(Vector(0.25, 0.25, 0.25), atom, atom, 1.0, FACE_CENTERED, 15.0, 15.0));
}

LayerRecord DefaultSiliconLayer(const List<Species>& species) {
  // The record keeps its defaults: edges of 5.431 A, right angles, crystalline, and depths 0 to
  // 1e9.
  LayerRecord layer;
  AddDiamondSites(layer, species);
  return layer;
}

// How often each species index appears on the sites (a pure site counts twice).
void CountSpecies(const LayerRecord& layer, int counts[10]) {
  // Indices outside 0..9 are ignored. Example: a layer with sites (1,1) and (2,2) gives counts[1]
  // = 2 and counts[2] = 2.
  for (int i = 0; i < 10; ++i) counts[i] = 0;
  for (const CrystalSite& site : layer.sites) {
    if (site.element >= 0 && site.element <= kLastDensitySpecies) ++counts[site.element];
    if (site.element2 >= 0 && site.element2 <= kLastDensitySpecies) ++counts[site.element2];
  }
}

void ReadIsolatedAtom(TargetLayers& model, int species) {
  char name[16];
  // The file is named from the atomic number, not the index: Z 14 gives N14.den. It is read into
  // the slot of the species index.
  std::snprintf(name, sizeof name, "N%02i.den", static_cast<int>(model.species.Goto(species).Z));
  std::fprintf(stderr, "# Reading (%s) ", name);
  model.isolatedDensity[species].ReadTable(name, 1);
}

// Only species present on the layer's sites are read, and they are read again for every layer that
// makes a table.
void ReadIsolatedAtoms(TargetLayers& model, const int counts[10]) {
  for (int i = kFirstDensitySpecies; i <= kLastDensitySpecies; ++i)
    if (counts[i] >= 1) ReadIsolatedAtom(model, i);
}

// Digest (64-bit FNV-1a) of what a layer's density depends on: the cell edges
// and angles, and every site with its species' atomic numbers.
std::uint64_t CellKey(const LayerRecord& layer, const List<Species>& speciesList) {
  std::ostringstream text;
  // Nine significant digits keep nearby but different cells apart in the text, and so in the key.
  text.precision(9);
  const Vector& e = layer.latticeParameters;
  const Vector& a = layer.angles;
  text << e.x << ' ' << e.y << ' ' << e.z << ' ' << a.x << ' ' << a.y << ' ' << a.z;
  const int species = speciesList.NumberOfElements();
  // Atomic numbers, not indices, enter the text, so the same cell keys alike whatever the order of
  // the species list. An index outside the list contributes 0.
  auto z = [&](int n) { return n >= 1 && n <= species ? static_cast<int>(speciesList.Goto(n).Z) : 0; };
  for (const CrystalSite& site : layer.sites) {
    text << '|' << site.position.x << ' ' << site.position.y << ' ' << site.position.z << ' ' << z(site.element)
         << ' ' << z(site.element2) << ' ' << site.fraction << ' ' << site.type;
  }
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text.str()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // A digest of 0 is returned as 1, so this function never returns 0.
  return hash != 0 ? hash : 1;
}

void BuildDensity(TargetLayers& model, Crystal& crystal, const std::string& name, const int counts[10],
                  std::uint64_t key) {
  ReadIsolatedAtoms(model, counts);
  std::fprintf(stderr, "# Creating Isolate Atom Density Superposition in %s\n", name.c_str());
  BuildIADS(crystal, name.c_str(), model.isolatedDensity, key);
}

void ObtainDensity(TargetLayers& model, Crystal& crystal, const LayerRecord& layer, bool withTables) {
  std::string name = DensityTableName(layer, model.species);
  int counts[10];
  CountSpecies(layer, counts);
  const std::uint64_t key = CellKey(layer, model.species);
  // EDTCreate makes the table whether or not tables are wanted. Without it and without withTables,
  // the crystal gets no table here.
  if (layer.EDTCreate) {
    ReadIsolatedAtoms(model, counts);
    std::fprintf(stderr, "# Creating IADS in %s\n", name.c_str());
    BuildIADS(crystal, name.c_str(), model.isolatedDensity, key);
  } else if (withTables) {
    // A generated name says only which species: the table found must be for this cell.
    DensityCell cell;
    // Only a generated name carries the cell check. A given file name is read with a
    // default-constructed cell.
    if (layer.EDTFile[0] == 0) {
      const Vector& e = layer.latticeParameters;
      cell = DensityCell{e.x, e.y, e.z, key};
    }
    int found = crystal.Density3D.ReadTable3D(name.c_str(), 1, cell);
    // kDensityOtherCell means a file of this name exists but was made for a different cell.
    if (found == kDensityOtherCell) {
      // The plain name belongs to another cell: this one keeps its own table beside it.
      char suffix[24];
      // The name gains an underscore and the key as 16 zero-padded hex digits, so cells that share
      // a composition keep separate files.
      std::snprintf(suffix, sizeof suffix, "_%016llx", static_cast<unsigned long long>(key));
      name += suffix;
      found = crystal.Density3D.ReadTable3D(name.c_str(), 1, cell);
    }
    // Any result other than a read, including a missing suffixed file, makes the table now under
    // the current name, suffixed when it was.
    if (found != kDensityRead) {
      std::fprintf(stderr, "# No density table %s%s for this layer yet: it is made now\n", DensityTablesDirectory(),
                   name.c_str());
      BuildDensity(model, crystal, name, counts, key);
    }
  }
}

}  // namespace

LayerGeometry SearchLengths(double interactionRadius, double ghiLimit, double simultaneousDistance) {
  LayerGeometry g;
  // The cell range is fixed at 1.5 whatever the input gives. The surfaces stay 0 until BuildLayers
  // sets them.
  g.cellRange = 1.5;
  g.interactionRadius = interactionRadius;
  g.ghiLimit = ghiLimit + kLengthTolerance;
  g.simultaneousDistance = simultaneousDistance < 0.0 ? 0.0 : simultaneousDistance;
  return g;
}

std::string DensityTableName(const LayerRecord& layer, const List<Species>& species) {
  std::string given = layer.EDTFile;
  if (!given.empty()) {
    given.pop_back();  // the text reader ends every value with a blank
    return given;
  }
  int counts[10];
  CountSpecies(layer, counts);
  int g = 0;
  // The greatest common divisor reduces the counts to proportions, and gcd with 0 leaves g
  // unchanged. Example: the default diamond layer counts its one species 4 times, so g = 4, the
  // ratio is 1, and the name is EDT_Si.
  for (int i = kFirstDensitySpecies; i <= kLastDensitySpecies; ++i) g = std::gcd(g, counts[i]);
  std::string name = "EDT_";
  for (int i = kFirstDensitySpecies; i <= kLastDensitySpecies; ++i) {
    if (counts[i] < 1) continue;
    name += species.Goto(i).SymbolText();
    const int ratio = counts[i] / g;
    // A ratio of 1 writes no digit, so EDT_GaAs stands for 1:1. A ratio of 2 writes '2'.
    if (ratio >= 2 && ratio <= 79) name += static_cast<char>('0' + ratio);
  }
  return name;
}

void BuildLayers(TargetLayers& model, const LayerBuild& how) {
  LayerGeometry& target = model.geometry;
  List<Crystal>& crystals = model.crystals;
  List<LayerRecord>& layers = model.layers;
  const bool verbose = how.verbose;
  // The default layer already has the diamond sites, so the branch below skips it.
  if (layers.NumberOfElements() == 0) layers.Add(DefaultSiliconLayer(model.species));
  // An input that describes no lattice at all (one layer, no site) runs on the
  // default diamond basis; a site-less layer among others is refused below.
  if (layers.NumberOfElements() == 1 && layers.First().sites.NumberOfElements() == 0) {
    std::fprintf(stderr, "# No lattice site given: the layer takes the diamond basis of atom %d\n",
                 DefaultLatticeSpecies(model.species));
    AddDiamondSites(layers.First(), model.species);
  }
  // Checked only after the defaults are in place: a lone site-less layer passes, but any other
  // site-less layer ends the run.
  CheckLayers(layers, model.species.NumberOfElements());
  // Starting beyond any layer lets the first layer's range set both surfaces, and later layers
  // only widen them.
  target.FrontSurface = 1e10;
  target.BackSurface = -1e10;
  // The media list is cleared here and gains one entry per layer below, alongside the one appended
  // to the crystals.
  model.media.clear();

  // The reports use the stream's default floating format.
  const std::ios::fmtflags flags = std::cout.flags();
  const std::streamsize precision = std::cout.precision();
  std::cout.flags(std::ios::dec | std::ios::skipws);
  std::cout.precision(6);

  int n = 0;
  for (const LayerRecord& layer : layers) {
    ++n;
    const Vector& edges = layer.latticeParameters;
    Crystal crystal(target.cellRange, target.interactionRadius, edges, target.ghiLimit,
                    target.simultaneousDistance);
    if (layer.XMin < target.FrontSurface) target.FrontSurface = layer.XMin;
    if (layer.XMax > target.BackSurface) target.BackSurface = layer.XMax;
    for (const CrystalSite& site : layer.sites) {
      // The steps run in this order: sites, then cell, the optional report, the neighbours of each
      // site, the search parameters, and finally the density.
      crystal.MakeIt1(site.position.x, site.position.y, site.position.z, site.type, site.element, site.element2,
                      site.fraction);
    }
    crystal.MakeCell(edges.x, edges.y, edges.z, layer.angles.x, layer.angles.y, layer.angles.z);
    if (verbose) {
      std::cout << layer;
      std::cout << "    Cell volume        = " << crystal.CellVolume << " A^3\n";
      std::cout << "    Mean atomic radius = " << std::sqrt(crystal.MeanAtomicRadius2) << " A\n";
      std::cout << "    Theorical density  = " << crystal.AtomicDensity << " at/cm^3\n";
      std::cout << "\n";
      char xyz[32];
      // Layer 3, for example, writes Layer_03.xyz in the current directory.
      std::snprintf(xyz, sizeof xyz, "Layer_%02d.xyz", n);
      std::cout.flush();
      crystal.ShowToXMol(xyz, model.species, model.frame);
    }
    for (const CrystalSite& site : layer.sites) crystal.MakeNeighbors(site.position.x, site.position.y, site.position.z);
    crystal.SetParameters(target.cellRange, target.interactionRadius, edges.x, edges.y, edges.z, target.ghiLimit,
                          target.simultaneousDistance);
    ObtainDensity(model, crystal, layer, how.withTables);
    // The medium is built after the density is obtained, so it takes the layer's table into its
    // path densities.
    model.media.emplace_back(crystal);
    crystals.Add(crystal);
  }
  if (verbose) {
    std::cout << "    Front surface at " << target.FrontSurface << " A\n";
    std::cout << "    Back surface at " << target.BackSurface << " A\n";
    std::cout << "\n";
  }
  std::cout.flags(flags);
  std::cout.precision(precision);
}

std::vector<RadialDensityUse> RadialDensitiesNeeded(const List<LayerRecord>& layers, const List<Species>& species) {
  std::vector<RadialDensityUse> needed;
  int n = 0;
  for (const LayerRecord& given : layers) {
    ++n;
    // A copy of each record is used, so the diamond basis can be added without changing the input.
    // An empty list needs nothing, because no default layer is added here.
    LayerRecord layer = given;
    if (layers.NumberOfElements() == 1 && layer.sites.NumberOfElements() == 0) AddDiamondSites(layer, species);
    const std::string table = DensityTableName(layer, species);
    if (!layer.EDTCreate) {
      const std::string path = std::string(DensityTablesDirectory()) + table;
      std::error_code ignored;
      // A table already in the directory, under its name or with ".lit" appended, means nothing
      // needs reading. A filesystem error counts as absent.
      if (std::filesystem::exists(path, ignored) || std::filesystem::exists(path + ".lit", ignored)) continue;
    }
    int counts[10];
    CountSpecies(layer, counts);
    // The loop also stops at the length of the species list, so no index beyond the list is looked
    // up.
    for (int i = kFirstDensitySpecies; i <= kLastDensitySpecies && i <= species.NumberOfElements(); ++i) {
      if (counts[i] < 1) continue;
      const int z = species.Goto(i).Z;
      char file[16];
      std::snprintf(file, sizeof file, "N%02i.den", z);
      needed.push_back({n, table, i, z, file});
    }
  }
  return needed;
}

bool LayerChangeNeeded(const LayerGeometry& target, const LayerRecord& current, double depth) {
  // The comparisons are strict, so depths on a surface or on the current layer's bounds keep the
  // layer. Example: with layers 0–100 and 100–200 and the current one the first, depth 100 gives
  // false and 100.5 gives true.
  return target.FrontSurface < depth && depth < target.BackSurface && (depth < current.XMin || depth > current.XMax);
}

int FindLayer(const List<LayerRecord>& layers, double depth) {
  int i = 0;
  for (const LayerRecord& layer : layers) {
    // The range is open: with layers 0–100 and 100–200, depth 100 belongs to neither, and -1 comes
    // back.
    if (layer.XMin < depth && depth < layer.XMax) return i;
    ++i;
  }
  return -1;
}

}  // namespace morvex
