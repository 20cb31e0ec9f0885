#include "physics/path_loss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <cstdlib>

#include "simulation/simulation.h"
#include "support/test_support.h"

namespace morvex {
namespace {

constexpr double kSiliconValenceDensity = 0.19977;  // 4 electrons x 4.994e22 atoms/cm^3, per A^3

class PathLossTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TABLES3DDIR", (dir.Path() + "/").c_str(), 1);
    stp->SetModels(ElectronicModels{2, 0});
  }
  void TearDown() override { unsetenv("TABLES3DDIR"); }

  // The loss with the stopping of layer 0 at RS0 1.85 bohr, the atom (Z1, M1) from P0 along d.
  template <class DensityAt>
  double Loss(const DensityAt& density, double Z1, double M1, const Vector& P0, const Vector& d, double E0,
              double E1, double L, double Z2, const List<Vector>& near) const {
    return PathLossWith(density, stopping, MovingPath{Z1, M1, P0, d, E0, E1, L}, Z2, near);
  }
  double TableLoss(const EDT& table, double Z1, double M1, const Vector& P0, const Vector& d, double E0,
                   double E1, double L, double Z2, const List<Vector>& near) const {
    return PathLoss(table, stopping, MovingPath{Z1, M1, P0, d, E0, E1, L}, Z2, near);
  }
  double Stop(double v, double Z1, double rs) const { return stopping.Stopping(v, Z1, rs); }

  std::unique_ptr<STP> stp = std::make_unique<STP>();
  LayerStopping stopping{stp.get(), 0, 1.85};

  // Velocity in Bohr velocities.
  static double V(double E, double M) { return std::sqrt(E * 4.0028650643040303e-05 / M); }

  test::TempDir dir;
  List<Vector> none;
  const Vector P0{1.0, 2.0, 3.0};
  const Vector d{0.0, 0.6, 0.8};
};

// Universal screening function of the reduced distance.
double Universal(double x) {
  return 0.18179 * std::exp(-3.2 * x) + 0.50986 * std::exp(-0.9423 * x) + 0.28018 * std::exp(-0.4029 * x) +
         0.02817 * std::exp(-0.2016 * x);
}

auto Uniform(double rho) {
  return [rho](const Vector&) { return rho; };
}

TEST_F(PathLossTest, SiliconValenceGasHasRsNearTwoBohr) {
  EXPECT_NEAR(OneElectronRadius(kSiliconValenceDensity), 2.005, 0.002);
  // rs^3 scales as 1 / rho.
  EXPECT_NEAR(OneElectronRadius(kSiliconValenceDensity / 8.0), 2.0 * OneElectronRadius(kSiliconValenceDensity), 1e-12);
}

TEST_F(PathLossTest, FreeFlightInAUniformGasLosesLTimesTheStopping) {
  const double rs = OneElectronRadius(kSiliconValenceDensity);
  for (auto [Z1, M1, E] : {std::tuple{5.0, 10.8, 1e4}, std::tuple{15.0, 30.97, 1e5}, std::tuple{1.0, 1.008, 2e4}}) {
    const double L = 2.0;
    const double expected = L * Stop(V(E, M1), Z1, rs);
    const double loss = Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E, E, L, 0.0, none);
    // The energy falls by at most the loss along the path, and S grows at most like sqrt(E).
    EXPECT_NEAR(loss, expected, expected * loss / E) << Z1;
    EXPECT_LT(loss, 0.01 * E);
  }
}

TEST_F(PathLossTest, LargeLossFollowsTheStoppingEquation) {
  // A light particle loses a third of its energy: compare with dE/dx = -S(E) integrated finely.
  const double Z1 = 1.0, M1 = 0.01, E0 = 60.0, L = 3.0;
  const double rs = OneElectronRadius(kSiliconValenceDensity);
  auto S = [&](double E) { return Stop(V(E, M1), Z1, rs); };
  double E = E0;
  const int n = 30000;
  const double h = L / n;
  for (int i = 0; i < n; ++i) {
    const double k1 = S(E), k2 = S(E - 0.5 * h * k1), k3 = S(E - 0.5 * h * k2), k4 = S(E - h * k3);
    E -= h * (k1 + 2 * k2 + 2 * k3 + k4) / 6.0;
  }
  const double reference = E0 - E;
  ASSERT_GT(reference, 0.2 * E0);
  // Thirty explicit steps: the energy charged so far lags by one step, an error of order 1/30.
  EXPECT_NEAR(Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, 0.0, none), reference,
              reference / 30.0);
}

TEST_F(PathLossTest, CollisionPathFollowsThePrescribedFallOfEnergy) {
  const double Z1 = 5.0, M1 = 10.8, E0 = 2e4, E1 = 5e3, L = 2.0, s = L / 30.0;
  const double rs = OneElectronRadius(kSiliconValenceDensity);
  double expected = 0.0;
  for (int n = 0; n < 30; ++n) expected += s * Stop(V(E0 + (E1 - E0) * n / 30.0, M1), Z1, rs);
  const double loss = Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E1, L, 0.0, none);
  EXPECT_NEAR(loss, expected, expected * 2.0 * loss / E1);
  // The energy never rises along the path: less loss than at the start energy throughout.
  EXPECT_LT(loss, Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, 0.0, none));
}

TEST_F(PathLossTest, NearAtomsLowerTheKineticEnergyOfACollisionOnly) {
  const double Z1 = 5.0, M1 = 10.8, Z2 = 14.0, E0 = 3000.0, L = 1.0, s = L / 30.0;
  const double rs = OneElectronRadius(kSiliconValenceDensity);
  // Atoms 0.12 A beside the start and 0.3 A beside the middle of the path.
  const Vector side = Cross(d, Vector(1.0, 0.0, 0.0)).Normalized();
  List<Vector> near;
  near.Add(P0 + side * 0.12);
  near.Add(P0 + d * 0.5 - side * 0.3);
  const double a = 0.4683766 / (std::pow(Z1, 0.23) + std::pow(Z2, 0.23));
  const double K = Z1 * Z2 * 14.41959;  // e^2 / (4 pi eps0) = 14.4 eV A
  double expected = 0.0, skipped = 0;
  for (int n = 0; n < 30; ++n) {
    const Vector P = P0 + d * (n * s);
    double U = 0.0;
    for (const Vector& q : near) {
      const double r = (q - P).Norm();
      U += K * Universal(r / a) / r;
    }
    if (E0 - U < 0.0) { ++skipped; continue; }
    expected += s * Stop(V(E0 - U, M1), Z1, rs);
  }
  ASSERT_GT(skipped, 0);  // deep in the first atom's field the kinetic energy is negative
  const double loss = Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, Z2, near);
  EXPECT_NEAR(loss, expected, expected * (2.0 * loss / E0 + 0.005));
  // A free flight does not feel them.
  EXPECT_EQ(Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, 0.0, near),
            Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, 0.0, none));
}

// Atoms beyond the screening table's reach from every point of the path (here
// 0.72 A and more beside it, or 0.8 A beyond its last point) change nothing.
TEST_F(PathLossTest, AtomsOutOfTheScreenedRangeAddNothing) {
  const double Z1 = 5.0, M1 = 10.8, Z2 = 14.0, E0 = 3000.0, L = 1.0;
  const Vector side = Cross(d, Vector(1.0, 0.0, 0.0)).Normalized();
  List<Vector> near, more;
  near.Add(P0 + d * 0.4 + side * 0.3);
  more.Add(P0 + d * 0.4 + side * 0.3);
  for (int k = 0; k < 40; ++k) more.Add(P0 + d * (0.025 * k) - side * 0.72);
  more.Add(P0 + d * 1.8);
  more.Add(P0 - d * 0.75);
  const auto loss = [&](const List<Vector>& atoms) {
    return Loss(Uniform(kSiliconValenceDensity), Z1, M1, P0, d, E0, E0, L, Z2, atoms);
  };
  EXPECT_EQ(loss(more), loss(near));
  EXPECT_LT(loss(near), loss(none));  // the one within reach does lower the kinetic energy
}

// The cube root of the one-electron radius agrees with the library's to the
// last bits over the densities of any table, and hands other values to it.
TEST(CubeRootTest, AgreesWithTheLibrary) {
  double worst = 0.0;
  for (double x = 1e-12; x < 1e12; x *= 1.0137) worst = std::max(worst, std::fabs(CubeRoot(x) / std::cbrt(x) - 1.0));
  EXPECT_LT(worst, 1e-15);
  for (double x : {0.0, 1e-310, 1e305, HUGE_VAL}) EXPECT_EQ(CubeRoot(x), std::cbrt(x)) << x;
  EXPECT_TRUE(std::isnan(CubeRoot(NAN)));
}

// The table of rs agrees with the exact radius within 4e-6 over its densities
// (and every density a table can hold), and gives the exact one outside them.
TEST(OneElectronRadiusTableTest, AgreesWithTheExactRadius) {
  double worst = 0.0;
  for (double rho = 0x1p-24; rho < 0x1p16; rho *= 1.000731) {
    worst = std::max(worst, std::fabs(gOneElectronRadius(rho) / OneElectronRadius(rho) - 1.0));
  }
  EXPECT_LT(worst, 4e-6);
  EXPECT_GT(worst, 1e-7);  // the sweep does fall between the table's points
  for (double rho : {1e-9, 0x1p-24 * 0.999, 0x1p16, 1e7}) EXPECT_EQ(gOneElectronRadius(rho), OneElectronRadius(rho)) << rho;
}

TEST_F(PathLossTest, ThirtyPointsFromTheStartNoneAtTheEnd) {
  const double L = 0.7, s = L / 30.0, E = 5e3;
  const Vector dx(1.0, 0.0, 0.0);
  // The rs the loss takes (the table's, tested on its own): this test is about which points count.
  const double S = Stop(V(E, 10.8), 5.0, gOneElectronRadius(0.2));
  auto window = [](double lo, double hi) {
    return [lo, hi](const Vector& p) { return p.x >= lo && p.x < hi ? 0.2 : 0.0; };
  };
  // Points where the density is 0 add nothing: only the last point sees the gas, or only the end.
  EXPECT_NEAR(Loss(window(28.5 * s, L - 0.1 * s), 5.0, 10.8, NullVector, dx, E, E, L, 0.0, none), s * S,
              1e-9 * S);
  EXPECT_EQ(Loss(window(L - 0.1 * s, 2.0 * L), 5.0, 10.8, NullVector, dx, E, E, L, 0.0, none), 0.0);
  EXPECT_NEAR(Loss(window(-1.0, 14.5 * s), 5.0, 10.8, NullVector, dx, E, E, L, 0.0, none), 15 * s * S,
              0.01 * S);
}

TEST_F(PathLossTest, EmptyPathAndNoStoppingLoseNothing) {
  EXPECT_EQ(Loss(Uniform(0.2), 5.0, 10.8, P0, d, 1e4, 1e4, 0.0, 14.0, none), 0.0);
  EXPECT_FALSE(stp->HasTable(5, 0));  // no table was needed
  stp->SetModels(ElectronicModels{0, 0});
  EXPECT_EQ(Loss(Uniform(0.2), 5.0, 10.8, P0, d, 1e4, 5e3, 2.0, 0.0, none), 0.0);
}

TEST_F(PathLossTest, ReadsTheLayerDensityTable) {
  // A cell table holding the valence density everywhere, and one holding nothing
  // (static: density tables live to the end of the run).
  static EDT gas, vacuum;
  gas.Init(5.431, 5.431, 5.431, 4, 4, 4);
  vacuum.Init(5.431, 5.431, 5.431, 4, 4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        gas.Set(i, j, k, kSiliconValenceDensity);
        vacuum.Set(i, j, k, 0.0);
      }
  const double L = 2.0, E = 1e4;
  EXPECT_NEAR(TableLoss(gas, 5.0, 10.8, P0, d, E, E, L, 0.0, none),
              Loss(Uniform(kSiliconValenceDensity), 5.0, 10.8, P0, d, E, E, L, 0.0, none), 1e-9);
  EXPECT_EQ(TableLoss(vacuum, 5.0, 10.8, P0, d, E, E, L, 0.0, none), 0.0);
}

// The loss point after point, as the plain 30-point sum with the exact cube
// root, read from a table's double values: what the shortcuts of PathLoss
// (float table, stopping predicted from a first pass) must agree with.
double PointByPointLoss(const EDT& doubles, const LayerStopping& at, const MovingPath& p, double Z2,
                        const List<Vector>& near) {
  const double a = 0.4683766 / (std::pow(p.Z1, 0.23) + std::pow(Z2, 0.23));
  const double K = p.Z1 * Z2 * 1.60217733e-19 * 9e19;
  const double s = p.L / 30.0;
  double Ssum = 0.0;
  for (int n = 0; n < 30; ++n) {
    const Vector P = p.P0 + p.d * (n * s);
    double U = 0.0;
    if (Z2 != 0.0)
      for (const Vector& q : near) {
        const double r = (q - P).Norm();
        U += K * gReducedScreening(r / a) / r;
      }
    const double Ek = p.E0 - s * Ssum + (p.E1 - p.E0) * n / 30.0 - U;
    const double rho = doubles.Density(P.x, P.y, P.z);
    if (Ek < 0.0 || rho <= 0.0) continue;
    const double rs = std::cbrt(3.0 / (4.0 * M_PI * rho)) / 0.52917721;
    Ssum += at.Stopping(std::sqrt(Ek * 4.0028650643040303e-05 / p.M1), p.Z1, rs);
  }
  return s * Ssum;
}

// Over random paths through a cell of sharp atomic densities on a valence
// background (flights and collisions, near atoms, 1 eV to 50 keV, losses from
// a trace to most of the energy), the loss agrees with the point-by-point sum
// within 1e-4 of itself: well inside the 0.1 % the loss integration may give up.
TEST_F(PathLossTest, ShortcutsAgreeWithThePointByPointSum) {
  constexpr int kGrid = 40;
  constexpr double kEdge = 5.431;
  static EDT doubles;  // density tables live to the end of the run
  doubles.Init(kEdge, kEdge, kEdge, kGrid, kGrid, kGrid);
  const Vector sites[] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5},
                          {0.25, 0.25, 0.25}, {0.75, 0.75, 0.25}, {0.75, 0.25, 0.75}, {0.25, 0.75, 0.75}};
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        const Vector p = Vector(i, j, k) * (1.0 / kGrid) - Vector(0.5, 0.5, 0.5);
        double rho = 0.03;
        for (const Vector& site : sites)
          for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
              for (int c = -1; c <= 1; ++c) {
                const double r = ((p - site - Vector(a, b, c)) * kEdge).Norm();
                rho += 40.0 * std::exp(-r / 0.08) + 0.4 * std::exp(-r / 0.5);
              }
        doubles.Set(i, j, k, rho);
      }
  static EDT floats = doubles;
  floats.MakeLookup();

  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double worst = 0.0;
  int collisions = 0, bigLosses = 0;
  for (int t = 0; t < 4000; ++t) {
    const double Z1 = t % 3 == 0 ? 33.0 : 5.0, M1 = Z1 == 5.0 ? 10.811 : 74.92;
    const Vector P0 = Vector(u(rng), u(rng), u(rng)) * (3.0 * kEdge);
    const double cosTheta = 2.0 * u(rng) - 1.0, phi = 2.0 * M_PI * u(rng);
    const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
    const Vector d(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    const double E0 = std::pow(5e4, u(rng));
    const double L = 0.05 + 3.0 * u(rng);
    const bool collision = u(rng) < 0.5;
    const double E1 = collision ? E0 * (0.3 + 0.7 * u(rng)) : E0;
    List<Vector> near;
    for (int k = collision ? 1 + t % 4 : 0; k > 0; --k)
      near.Add(P0 + d * (L * u(rng)) + Vector(u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5) * 1.2);
    const MovingPath path{Z1, M1, P0, d, E0, E1, L};
    const double Z2 = collision ? 14.0 : 0.0;
    const double reference = PointByPointLoss(doubles, stopping, path, Z2, near);
    const double loss = PathLoss(floats, stopping, path, Z2, near);
    if (reference > 0.0) worst = std::max(worst, std::fabs(loss / reference - 1.0));
    collisions += collision;
    bigLosses += reference > 0.03 * E0 && reference < 0.2 * E0;
  }
  EXPECT_LT(worst, 1e-4);
  EXPECT_GT(collisions, 1000);
  EXPECT_GT(bigLosses, 100);  // paths losing 3 to 20 % of their energy (two predicted passes) were tried too
}

}  // namespace
}  // namespace morvex
