// The target layers: the default silicon layer, the layer report and lattice
// files, the names of the density tables, the refusals, the layer search, and
// a silicon density table built by superposition of atomic densities.
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/atom.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/layers.h"
#include "target/thermal.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

constexpr double kA = 5.431;

// The species of the tests.
List<Species> species;

void UseSpecies() {
  species.Clear();
  species.Add(Species("Si", 28.086, 14, 645.0));
  species.Add(Species("Ge", 72.61, 32, 374.0));
  species.Add(Species("Ga", 69.72, 31, 240.0));
  species.Add(Species("As", 74.92, 33, 285.0));
}

// Builds the layers of a target model of the test species and gives back what was built.
void Build(LayerGeometry& g, List<Crystal>& crystals, List<LayerRecord>& layers, bool withTables, bool verbose) {
  auto model = std::make_unique<TargetLayers>();
  model->species = species;
  model->geometry = g;
  model->layers = layers;
  BuildLayers(*model, LayerBuild{withTables, verbose});
  g = model->geometry;
  crystals = model->crystals;
  layers = model->layers;
}

LayerGeometry Geometry() {
  LayerGeometry g;
  g.cellRange = 1.5;
  g.interactionRadius = 2.7155;
  g.ghiLimit = 0.1 + kLengthTolerance;
  g.simultaneousDistance = 0.5;
  return g;
}

LayerRecord Layer(double xMin, double xMax, std::initializer_list<CrystalSite> sites) {
  LayerRecord l;
  l.XMin = xMin;
  l.XMax = xMax;
  for (const CrystalSite& s : sites) l.sites.Add(s);
  return l;
}

CrystalSite Pure(int atom, double x, double y, double z) {
  return CrystalSite(Vector(x, y, z), atom, atom, 1.0, FACE_CENTERED, 15.0, 15.0);
}

using test::InFolder;

TEST(LayersTest, DefaultSiliconLayerWithItsReport) {
  UseSpecies();
  TempDir dir;
  InFolder here(dir.Path());
  LayerGeometry g = Geometry();
  List<Crystal> crystals;
  List<LayerRecord> layers;
  testing::internal::CaptureStdout();
  Build(g, crystals, layers, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(layers.NumberOfElements(), 1);
  ASSERT_EQ(crystals.NumberOfElements(), 1);
  EXPECT_EQ(g.FrontSurface, 0.0);
  EXPECT_EQ(g.BackSurface, 1e9);
  Crystal& c = crystals.First();
  EXPECT_EQ(c.Atoms.NumberOfElements(), 87);
  EXPECT_TRUE(c.Density3D.Empty());  // the master reads no density table
  EXPECT_NE(out.find("\n==> CRISTALLINE layer ( 0 to 1e+09 ) A\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    EDTFile          ' ' (old)\n\n    Atom 1 : FACE CENTERED"), std::string::npos) << out;
  EXPECT_NE(out.find("    Cell volume        = 160.19"), std::string::npos);
  EXPECT_NE(out.find("    Mean atomic radius = 1.6845"), std::string::npos);
  EXPECT_NE(out.find("    Theorical density  = 4.99"), std::string::npos);
  EXPECT_NE(out.find("    Front surface at 0 A\n    Back surface at 1e+09 A\n\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Layer_01.xyz")).rfind("1728\n\n", 0), 0u);
}

TEST(LayersTest, SurfacesLayerSearchAndQuietBuild) {
  UseSpecies();
  TempDir dir;
  InFolder here(dir.Path());
  LayerGeometry g = Geometry();
  List<Crystal> crystals;
  List<LayerRecord> layers;
  layers.Add(Layer(0, 1000, {Pure(1, 0, 0, 0), Pure(1, 0.25, 0.25, 0.25)}));
  layers.Add(Layer(1000, 5000, {Pure(2, 0, 0, 0), Pure(2, 0.25, 0.25, 0.25)}));
  testing::internal::CaptureStdout();
  Build(g, crystals, layers, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Layer_01.xyz")));
  EXPECT_EQ(crystals.NumberOfElements(), 2);
  EXPECT_EQ(g.FrontSurface, 0.0);
  EXPECT_EQ(g.BackSurface, 5000.0);
  EXPECT_EQ(crystals.Goto(2).Atoms.Begin().Element, 2);

  struct Case {
    double depth;
    int layer;
  } cases[] = {{-1, -1}, {0, -1}, {0.5, 0}, {999.9, 0}, {1000, -1}, {1000.1, 1}, {4999, 1}, {5000, -1}};
  for (const Case& k : cases) EXPECT_EQ(FindLayer(layers, k.depth), k.layer) << k.depth;
  const LayerRecord& first = layers.First();
  EXPECT_FALSE(LayerChangeNeeded(g, first, 1000.0));  // the closed range keeps the layer
  EXPECT_TRUE(LayerChangeNeeded(g, first, 1000.5));
  EXPECT_FALSE(LayerChangeNeeded(g, first, 6000.0));  // beyond the back surface: no search
  EXPECT_FALSE(LayerChangeNeeded(g, first, -3.0));
}

TEST(LayersTest, DensityTableNames) {
  UseSpecies();
  auto shared = [](int a, int b, double x) {
    return CrystalSite(Vector(x, x, x), a, b, 0.5, FACE_CENTERED, 15.0, 15.0);
  };
  struct Case {
    LayerRecord layer;
    const char* name;
  } cases[] = {
      {Layer(0, 1, {Pure(1, 0, 0, 0), Pure(1, 0.25, 0.25, 0.25)}), "EDT_Si"},
      {Layer(0, 1, {Pure(3, 0, 0, 0), Pure(4, 0.25, 0.25, 0.25)}), "EDT_GaAs"},
      {Layer(0, 1, {shared(1, 2, 0), shared(1, 2, 0.25)}), "EDT_SiGe"},
      {Layer(0, 1, {Pure(1, 0, 0, 0), Pure(1, 0.5, 0, 0), Pure(1, 0, 0.5, 0), Pure(2, 0.25, 0.25, 0.25)}),
       "EDT_Si3Ge"},
  };
  for (const Case& k : cases) EXPECT_EQ(DensityTableName(k.layer, species), k.name);
  LayerRecord given = Layer(0, 1, {Pure(1, 0, 0, 0)});
  std::snprintf(given.EDTFile, sizeof given.EDTFile, "Si100 ");
  EXPECT_EQ(DensityTableName(given, species), "Si100");
}

TEST(LayersDeathTest, UnusableLayerListsAreRefused) {
  UseSpecies();
  LayerGeometry g = Geometry();
  List<Crystal> crystals;
  List<LayerRecord> six;
  for (int i = 0; i < 6; ++i) six.Add(Layer(i * 100, (i + 1) * 100, {Pure(1, 0, 0, 0)}));
  EXPECT_EXIT(Build(g, crystals, six, 0, 0), testing::ExitedWithCode(kLayerListStatus & 0xFF),
              "# Error: BuildLayers, the target has 6 layers; at most MAXLAYER = 5");
  List<LayerRecord> bare;
  bare.Add(Layer(0, 100, {Pure(1, 0, 0, 0)}));
  bare.Add(Layer(100, 200, {}));
  EXPECT_EXIT(Build(g, crystals, bare, 0, 0), testing::ExitedWithCode(kLayerListStatus & 0xFF),
              "# Error: BuildLayers, layer 2 \\( 100 to 200 \\) has no lattice sites");
  // A lone layer without sites is the default diamond lattice, not an error.
  List<LayerRecord> lone;
  lone.Add(Layer(0, 100, {}));
  testing::internal::CaptureStderr();
  Build(g, crystals, lone, 0, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the layer takes the diamond basis of atom "), std::string::npos);
  EXPECT_EQ(crystals.Last().Atoms.NumberOfElements(), 87);
  List<LayerRecord> unknown;
  unknown.Add(Layer(0, 100, {Pure(7, 0, 0, 0)}));
  EXPECT_EXIT(Build(g, crystals, unknown, 0, 0), testing::ExitedWithCode(kLayerListStatus & 0xFF),
              "holds atom 7 but the run defines atoms 1 to 4");
}

EDT BuildOneLayer(const LayerRecord& layer, std::string& log) {
  LayerGeometry g = Geometry();
  List<LayerRecord> layers;
  layers.Add(layer);
  List<Crystal> crystals;
  testing::internal::CaptureStderr();
  Build(g, crystals, layers, 1, 0);
  log = testing::internal::GetCapturedStderr();
  return crystals.First().Density3D;
}

// The generated name says only "silicon": a silicon layer of another cell must
// not read the table of the 5.431 A cell (here an older one, without the key
// of its cell). It gets a table of its own beside it, and finds it again; a
// table of the same edges but other angles is told apart by its key. (One
// primitive site keeps each build short.)
TEST(LayerDensityCache, ATableOfAnotherCellIsNotUsed) {
  UseSpecies();
  TempDir dir;
  std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/Tables/N14.den", dir.File("N14.den"));
  setenv("EDTDIR", (dir.Path() + "/").c_str(), 1);
  EDT older;
  older.Init(kA, kA, kA, 2, 2, 2);
  for (int n = 0; n < 8; ++n) older.data[n] = 0.2;
  testing::internal::CaptureStderr();
  older.SaveBinTable3D(dir.File("EDT_Si").c_str());
  testing::internal::GetCapturedStderr();
  const std::string plain = ReadFile(dir.File("EDT_Si.lit"));

  LayerRecord odd = Layer(0, 1e9, {CrystalSite(Vector(0, 0, 0), 1, 1, 1.0, PRIMITIVE, 15.0, 15.0)});
  odd.latticeParameters = Vector(3.0, 4.0, 7.0);
  std::string log;
  const EDT own = BuildOneLayer(odd, log);
  EXPECT_NE(log.find("# Density table " + dir.File("EDT_Si.lit") + " was made for another cell (5.431 x 5.431 x "
                     "5.431 A, or other angles or sites): not used for this layer (3 x 4 x 7 A)"),
            std::string::npos) << log;
  EXPECT_NE(log.find("# Creating Isolate Atom Density Superposition in EDT_Si_"), std::string::npos) << log;
  EXPECT_DOUBLE_EQ(own.Lx, 3.0);
  EXPECT_DOUBLE_EQ(own.Lz, 7.0);
  EXPECT_EQ(ReadFile(dir.File("EDT_Si.lit")), plain);  // the other cell's table is left alone

  const EDT again = BuildOneLayer(odd, log);
  EXPECT_EQ(log.find("Creating"), std::string::npos) << log;
  EXPECT_EQ(again.data[12345], own.data[12345]);

  // The layer's own table under the plain name: other angles, same edges.
  std::filesystem::path mine;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().filename().string().rfind("EDT_Si_", 0) == 0) mine = e.path();
  ASSERT_FALSE(mine.empty());
  std::filesystem::rename(mine, dir.File("EDT_Si.lit"));
  LayerRecord slanted = odd;
  slanted.angles = Vector(90.0, 90.0, 60.0);
  const EDT other = BuildOneLayer(slanted, log);
  EXPECT_NE(log.find("was made for another cell (3 x 4 x 7 A, or other angles or sites)"), std::string::npos) << log;
  EXPECT_NE(log.find("# Creating"), std::string::npos) << log;
  EXPECT_NE(other.data[12345], own.data[12345]);
  unsetenv("EDTDIR");
}

// One silicon table built by superposition, shared by the checks below (the build takes seconds).
class SiliconDensityTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseSpecies();
    dir_ = new TempDir;
    std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR) + "/Tables/N14.den", dir_->File("N14.den"));
    setenv("EDTDIR", (dir_->Path() + "/").c_str(), 1);
    model_ = new TargetLayers;
    model_->species = species;
    model_->geometry = Geometry();
    crystals_ = &model_->crystals;
    testing::internal::CaptureStderr();
    BuildLayers(*model_, LayerBuild{.withTables = true});
    log_ = new std::string(testing::internal::GetCapturedStderr());
  }
  static void TearDownTestSuite() {
    unsetenv("EDTDIR");
    delete model_;
    delete log_;
    delete dir_;
  }
  static const EDT& Table() { return crystals_->First().Density3D; }

  static TempDir* dir_;
  static TargetLayers* model_;
  static List<Crystal>* crystals_;
  static std::string* log_;
};
TempDir* SiliconDensityTest::dir_ = nullptr;
TargetLayers* SiliconDensityTest::model_ = nullptr;
List<Crystal>* SiliconDensityTest::crystals_ = nullptr;
std::string* SiliconDensityTest::log_ = nullptr;

TEST_F(SiliconDensityTest, IsBuiltWhenMissingAndStoredInBinary) {
  // Nothing is wrong when a table is made the first time.
  EXPECT_EQ(log_->find("Error"), std::string::npos) << *log_;
  EXPECT_NE(log_->find("# No density table " + dir_->File("EDT_Si") + " for this layer yet: it is made now\n"),
            std::string::npos);
  EXPECT_NE(log_->find("# Reading (N14.den) (" + dir_->File("N14.den") + ") ND = 1199\n"), std::string::npos);
  EXPECT_NE(log_->find("# Creating Isolate Atom Density Superposition in EDT_Si\n"), std::string::npos);
  // One progress line for the table, with its time, and no countdown of backspaces.
  EXPECT_NE(log_->find("Superposition in EDT_Si\n# Density table EDT_Si: 100% in "), std::string::npos) << *log_;
  EXPECT_EQ(log_->find('\b'), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(dir_->File("EDT_Si.lit")), 301u + 112u * 112 * 112 * 8);
  EDT again;
  testing::internal::CaptureStderr();
  ASSERT_EQ(again.ReadTable3D("EDT_Si", 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(again.N1, 112);
  EXPECT_DOUBLE_EQ(again.Lz, kA);
  for (int n = 0; n < 112 * 112 * 112; n += 9973) EXPECT_EQ(again.data[n], Table().data[n]);
}

TEST_F(SiliconDensityTest, GridValuesAreTheSuperpositionAtTheirOwnPoints) {
  // Independent sum over every atom of the diamond lattice within 12 A (the
  // radial table's reach), against the table at a few grid points far from the nuclei.
  const EDT1D& rho = model_->isolatedDensity[1];
  auto direct = [&](const Vector& p) {
    double sum = 0.0;
    const Vector basis[8] = {{0, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, -0.5}, {0.5, 0, -0.5},
                             {0.25, 0.25, -0.25}, {0.75, 0.75, -0.25}, {0.25, 0.75, -0.75}, {0.75, 0.25, -0.75}};
    for (int i = -4; i <= 4; ++i)
      for (int j = -4; j <= 4; ++j)
        for (int k = -4; k <= 4; ++k)
          for (const Vector& b : basis) {
            const double d = ((b + Vector(i, j, k)) * kA - p).Norm();
            if (d < 12.0) sum += rho.Density(d);
          }
    return sum;
  };
  // Points near the origin site see every atom that matters inside the working set.
  struct Point {
    int i, j, k;
  } points[] = {{56, 56, 60}, {62, 50, 56}, {70, 70, 42}, {56, 70, 56}};
  for (const Point& p : points) {
    const Vector at(-kA / 2 + p.i * kA / 112, -kA / 2 + p.j * kA / 112, -kA / 2 + p.k * kA / 112);
    EXPECT_NEAR(Table().Get(p.i, p.j, p.k) / direct(at), 1.0, 1e-3) << p.i << " " << p.j << " " << p.k;
  }
}

TEST_F(SiliconDensityTest, CellAverageAgainstTheElectronsOfTheCell) {
  double sum = 0.0;
  for (int n = 0; n < 112 * 112 * 112; ++n) sum += Table().data[n];
  const double electrons = sum / (112.0 * 112 * 112) * kA * kA * kA;
  // 8 atoms of 14 electrons. The grid step (0.048 A) is twice the decay length of
  // the 1s density (about 0.02 A), the nuclei sit on grid points where rho(0) is
  // taken as 0, and the working set leaves out the atoms beyond 7.42 A of the
  // origin: the sum misses a fraction of an electron, within 1 %.
  RecordProperty("electrons_per_cell", std::to_string(electrons));
  std::printf("cell average: %.3f electrons per cell (112 expected)\n", electrons);
  EXPECT_NEAR(electrons, 112.0, 0.01 * 112.0);
}

TEST_F(SiliconDensityTest, IsPeriodicUnderLatticeTranslations) {
  // (a/2, a/2, 0) is a lattice vector: 56 grid steps along x and y. Far from the
  // cell corners the truncated working set still holds every atom that matters.
  const EDT& t = Table();
  for (int i = 40; i < 56; i += 5)
    for (int j = 40; j < 56; j += 5)
      for (int k = 40; k < 72; k += 7) {
        EXPECT_NEAR(t.Get(i + 56, j + 56, k) / t.Get(i, j, k), 1.0, 0.01) << i << " " << j << " " << k;
      }
  // The lookup folds a lattice vector away.
  EXPECT_NEAR(t.Density(0.3, 1.1, -0.7), t.Density(0.3 + kA, 1.1 - 2 * kA, -0.7 + kA), 1e-12);
}

}  // namespace
}  // namespace morvex
