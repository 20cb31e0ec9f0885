// The master and the table tool check the table folders and the radial
// densities before they compute a table or start a worker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

std::string Program(const char* name) { return (fs::path(MORVEX_BINARY).parent_path() / name).string(); }

// Boron into a nitrogen layer: no density table exists, so N05.den is not
// needed (boron is on no site) but N07.den is.
constexpr const char* kNitrideInput = "Atom B 5 11.009 1480\nAtom N 7 14.007 300\nXTal 2 6 0 0 0 15\nENERGY 1000\n";

TEST(TableCheck, MissingFoldersAndRadialDensitiesStopBeforeAnyWork) {
  struct Case {
    const char* program;
    const char* variables;  // TABLES3DDIR and EDTDIR, relative to the run folder
    const char* message;
  };
  for (const Case& c : {
           Case{"morvex", "TABLES3DDIR=T/ EDTDIR=E/",
                "# Error: morvex, a radial density is missing from E/ (EDTDIR):\n#   N07.den for N (Z=7, species 2), "
                "to make the density table EDT_N of layer 1\n# Set EDTDIR to a folder that holds them: the Tables/ "
                "folder of the Morvex source tree holds the radial densities N01.den to N92.den"},
           Case{"morvex-tables", "TABLES3DDIR=T/ EDTDIR=E/", "N07.den for N (Z=7, species 2)"},
           Case{"morvex", "TABLES3DDIR=missing/ EDTDIR=E/",
                "# Error: morvex, the tables folder missing/ named by TABLES3DDIR does not exist"},
           Case{"morvex", "TABLES3DDIR=T/ EDTDIR=t.in",
                "# Error: morvex, the tables folder t.in/ named by EDTDIR is not a folder"},
           // Without the variables both are ./Tables/, which a fresh run folder lacks.
           Case{"morvex", "", "the tables folder ./Tables/ (the default, as EDTDIR is not set) does not exist"},
           Case{"morvex-tables", "", "the tables folder ./Tables/ (the default, as EDTDIR is not set) does not exist"},
       }) {
    SCOPED_TRACE(std::string(c.program) + " " + c.variables);
    test::TempDir dir;
    dir.Write("t.in", kNitrideInput);
    dir.Write("load", "");
    fs::create_directories(dir.File("T"));
    fs::create_directories(dir.File("E"));
    const test::CommandResult r = test::RunCommand(
        std::string("unset TABLES3DDIR EDTDIR; PVM_TMP=. PVM_ALLOW_ROOT=1 ") + c.variables + " '" + Program(c.program) + "' t.in",
        dir.Path());
    EXPECT_EQ(r.status, 300 & 0xFF) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Before any ion and any table: nothing computed, no worker asked for.
    EXPECT_EQ(r.out.find("# Starting"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("# Generating"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.File("T")));
    EXPECT_FALSE(fs::exists(dir.File("Tables")));
  }
}

}  // namespace
}  // namespace morvex
