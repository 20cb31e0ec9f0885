// The parameter report: the entry forms that the full-example fixture does not show.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "input/input_fixture.h"

namespace morvex {
namespace {

using test::ReadFile;
using test::TempDir;

// Reads the input text in its own temporary folder and returns the report written to
// Dt.in/Parameters.out there, so no case sees another case's files.
std::string Report(const std::string& text) {
  TempDir dir;
  test::ReadInputIn(dir, text);
  return ReadFile(dir.File("Dt.in/Parameters.out"));
}

// Each case only checks that its fragment appears somewhere in the report, so the rest may differ.
// Empty input still writes the SpecificPotential and Amorphous labels with empty values. The three
// SpecificPotential entries given out of order come out sorted by Z1, then Z2: 5/7, 5/14, 14/5.
TEST(WriteParameters, EntryForms) {
  struct Case { std::string text, expected; };
  for (const Case& c : {
           Case{"RS0 2.5 0.0", "                      RS0 =      2.500,2.500,2.500,2.500,2.500,\n"},
           Case{"", "        SpecificPotential = \n                Amorphous = "},
           Case{"SpecificPotential 14 5 2 SpecificPotential 5 14 3 SpecificPotential 5 7 1",
                "        SpecificPotential = \n     Z1 = 5, Z2 = 7, Type = 1\n Z1 = 5, Z2 = 14, Type = 3\n"
                " Z1 = 14, Z2 = 5, Type = 2\n                Amorphous = "},
           Case{"Miller 1 DIR 1 1 0 Tha 7", "DIR            = (     1.000,     1.000,     0.000 )\tDivergency     = 0.000\n"},
           Case{"Tha 7 Phi 22.5", "Tha, Phi       = 7.000, 22.50\tDivergency     = 0.000\n"},
           Case{"Projectiles 1 2 2 0", "Implanted atoms 1, 2, 2, 0, 0, 0, 0, 0, 0, 0\n"},
           Case{"Dose 1e16 DoseSplitting On",
                "DoseSplitting  On\nDoseDistribution = 1.000e+14,1.000e+15,0.0\n"},
           Case{"Verbose Yes GPInit[ set  grid\n]", "                  Verbose =         On\n"
                "                    Seed1 =       1234\n"},
           Case{"GPInit[ set  grid\n]", "                  GPInit[ =          set grid \n"},
           Case{"NumberOfImplants 2500 MaxIterationsPerImplant 5e6",
                "Implants       = 2500\t\tDose           = 1.000e+13at/cm^2\n"},
           Case{"MaxIterationsPerImplant 5e6", "  MaxIterationsPerImplant =    5000000\n"},
       }) {
    // The trace names the input text of a failing case, and streaming the report shows what was
    // written instead.
    SCOPED_TRACE(c.text);
    const std::string report = Report(c.text);
    EXPECT_NE(report.find(c.expected), std::string::npos) << report;
  }
}

// Two layers: an amorphous one up to 200 and a crystalline one from XMin 200. The second layer's
// XTal2 sites are two atoms at 0.8 and the rest, so they print as 80.00% and 20.00%.
TEST(WriteParameters, SitesAndLayers) {
  const std::string report = Report(
      "Atom B 5 11 1480 Atom Si 14 28.086 645 Atom Ge 32 72.63 374\n"
      "Amorphous 2 XMax 200 XTal 2 1 0 0 0 15 EDTFile[ SiA ] EDTCreate 1 NextLayer\n"
      "XMin 200 XTal2 2 3 0.8 6 0.25 0.5 0 15 20");
  // The site entry shows the sites of the last layer; the first line takes the value field.
  EXPECT_NE(report.find("                     XTal = \n"
                        "     Atom 2 (80.00%)/3 (20.00%) : FACE CENTERED(    0.2500,    0.5000,     0.000 ) 15.00/20.00 eV\n"
                        "\n\n                     XMin =      200.0\n"),
            std::string::npos)
      << report;
  // The deepest layer's end prints as 1.000e+09, and the amorphous layer still lists its lattice,
  // angles, EDT file and one site.
  EXPECT_NE(report.find("\n==> AMORPHOUS layer ( 0.000 to 200.0 ) A\n"
                        "    LatticeParameter (     5.431,     5.431,     5.431 ) A\n"
                        "    Angles           (     90.00,     90.00,     90.00 )\n"
                        "    EDTFile          ' SiA ' (new)\n"
                        "\n"
                        "    Atom 2 : PRIMITIVE(     0.000,     0.000,     0.000 ) 15.00 eV\n"
                        "\n"
                        "\n==> CRISTALLINE layer ( 200.0 to 1.000e+09 ) A\n"),
            std::string::npos)
      << report;
  // The XTal2 keyword itself never appears; its sites are written under the XTal entry.
  EXPECT_EQ(report.find("XTal2"), std::string::npos);
}

// The run reports the failure with its reason (errno); the report itself says nothing.
TEST(WriteParameters, ReportThatCannotBeWrittenFails) {
  // One path fails when the file is opened, since its folder does not exist, and the other fails
  // when it is written, since /dev/full has no room.
  for (const char* path : {"/nonexistent/folder/Parameters.out", "/dev/full"}) {
    Input in(path);
    int seed = 1234;
    in.RegisterInt("Seed1", seed);
    testing::internal::CaptureStderr();
    // errno is cleared first, so the check below proves that WriteParameters set it rather than an
    // earlier call.
    errno = 0;
    EXPECT_EQ(in.WriteParameters(), -1) << path;
    EXPECT_NE(errno, 0) << path;
    // Nothing reaches stderr: WriteParameters only returns -1 and leaves the message to its
    // caller.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
  }
}

}  // namespace
}  // namespace morvex
