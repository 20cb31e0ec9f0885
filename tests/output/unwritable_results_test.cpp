// A result that cannot be written ends the run with status 301, a message
// naming the file and the system's reason, and the files already written
// left whole. Root ignores permissions, so the failures are made with a
// folder where the file should be, or a file size limit as on a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "output/hist.h"
#include "output/histo3d.h"
#include "output/output_folder.h"
#include "support/test_support.h"
#include "target/damage_profile.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

Histo3D& MapOfThreePoints() {
  static Histo3D map;
  map.Clear();
  map.Add(Vector(10.0, 1.0, -2.0), 1.0, 12.0);
  map.Add(Vector(20.0, -1.0, 2.0), 0.5, 25.0);
  map.Add(Vector(-3.0, 0.0, 0.0), 1.0, 4.0);
  return map;
}

struct Case {
  const char* blocked;  // the file a folder stands in for
  std::function<void(const OutputFolder&)> write;
  const char* message;  // what the error names
};

TEST(UnwritableResults, EveryResultNamesItsFileAndTheReason) {
  const Case cases[] = {
      {"Ion.01.histo3D.bin", [](const OutputFolder& f) { MapOfThreePoints().Save(f, 1, 1e14, 30.0, 0); },
       "# Error: Histo3D::Save, Can't create .*/Ion.01.histo3D.bin \\(Is a directory\\)"},
      {"Ion.01.histo3D.dat", [](const OutputFolder& f) { MapOfThreePoints().Save(f, 1, 1e14, 30.0, 1); },
       "# Error: Histo3D::Save, Can't create .*/Ion.01.histo3D.dat \\(Is a directory\\)"},
      {"Ion.02.coordinates.dat", [](const OutputFolder& f) { MapOfThreePoints().SaveCoordinates(f, 2, 1e14); },
       "# Error: Histo3D::SaveCoordinates, Can't create .*/Ion.02.coordinates.dat \\(Is a directory\\)"},
      {"DDBC_1D.dat", [](const OutputFolder& f) { DamageProfile().ReportBatch(f); },
       "# Error: DamageProfile::ReportBatch, Can't create .*/DDBC_1D.dat \\(Is a directory\\)"},
      {"PearsonIV_03.dat",
       [](const OutputFolder& f) {
         Hist h;
         h.Initialize(0, 1e10, 1e14);
         h.Add(5.0, 1.0, 5.0);
         h.Build();
         h.SavePearsonIV(f, 3, PearsonMoments{});
       },
       "# Error: SavePearsonIV, Can't create .*/PearsonIV_03.dat \\(Is a directory\\)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.File(c.blocked));
    const OutputFolder folder(dir.Path());
    EXPECT_EXIT(c.write(folder), testing::ExitedWithCode(301 & 0xFF), c.message) << c.blocked;
  }
}

TEST(UnwritableResults, AFullDiskLeavesTheEarlierMapWhole) {
  TempDir dir;
  const OutputFolder folder(dir.Path());
  MapOfThreePoints().Save(folder, 1, 1e14, 30.0, 0);
  const std::string before = ReadFile(dir.File("Ion.01.histo3D.bin"));
  ASSERT_EQ(before.size(), kBinaryMapBytes);
  MapOfThreePoints().Add(Vector(40.0, 0.0, 0.0), 1.0, 41.0);
  EXPECT_EXIT(
      {
        test::LimitFileSize(4096);
        MapOfThreePoints().Save(folder, 1, 1e15, 30.0, 0);
      },
      testing::ExitedWithCode(301 & 0xFF), "Ion.01.histo3D.bin \\(File too large\\)");
  EXPECT_EQ(ReadFile(dir.File("Ion.01.histo3D.bin")), before);
  // Nor is a temporary file left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace morvex
