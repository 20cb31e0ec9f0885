/*
 * Checks, before any table is made, that both table folders exist and can be searched, and that
 * every radial density file the target's layers need is readable, ending the process with a single
 * message otherwise. FolderProblem says why a path fails, or returns empty. CheckFolder may create
 * the 3D tables folder when asked, and otherwise refuses, naming the variable and whether it was
 * set. CheckTablesBeforeWork checks the density folder first (never created), then the 3D tables
 * folder, then gathers every missing density before refusing once.
 */
#include "simulation/table_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/check.h"
#include "core/exit_status.h"
#include "physics/table3d.h"
#include "target/edt1d.h"
#include "target/layers.h"

namespace morvex {

namespace {

// Radial densities ship for these atomic numbers (N01.den to N92.den).
constexpr int kLastShippedDensity = 92;

const char* kWhereTheyShip =
    "the Tables/ folder of the Morvex source tree holds the radial densities N01.den to N92.den; set both "
    "variables to it (ending in '/'), or copy them into the folder you name";

// Why the folder cannot serve tables, or empty.
std::string FolderProblem(const char* prefix) {
  // Without its final slash a file is found as a file, not as a missing folder.
  std::string path = prefix;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A prefix of only slashes keeps one and stays "/", while an empty prefix means the current
  // folder.
  if (path.empty()) path = ".";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string("does not exist (") + std::strerror(errno) + ")";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  // Search permission (X_OK) is needed to open files by name inside the folder.
  if (access(path.c_str(), R_OK | X_OK) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  return {};
}

[[noreturn]] void Refuse(const TableCheck& how, const std::string& problem) {
  Fatal(kCannotReadStatus, "# Error: " + std::string(how.who) + ", " + problem + ".\n");
}

void CheckFolder(const TableCheck& how, const char* variable, const char* path, bool make) {
  std::string problem = FolderProblem(path);
  if (problem.empty()) return;
  // If mkdir fails, the refusal below reports the problem stat found before the attempt.
  if (make && mkdir(path, 0755) == 0) {
    std::fprintf(stderr, "# Creating the tables folder %s (%s)\n", path, variable);
    return;
  }
  // An unset variable means the path is the default, and the message says so.
  const char* set = std::getenv(variable);
  Refuse(how, std::string("the tables folder ") + path + (set != nullptr ? " named by " : " (the default, as ") +
                  variable + (set != nullptr ? " " : " is not set) ") + problem + ": " + kWhereTheyShip +
                  ". " + how.nothingDone);
}

}  // namespace

void CheckTablesBeforeWork(const TargetModel& model, const TableCheck& how) {
  CheckFolder(how, "EDTDIR", DensityTablesDirectory(), false);
  CheckFolder(how, "TABLES3DDIR", TablesDirectory(), how.makeTablesFolder);

  std::ostringstream missing;
  int count = 0;
  // Each missing file is appended rather than refused at once, so one message lists them all and
  // count picks singular or plural.
  for (const RadialDensityUse& use : RadialDensitiesNeeded(model.layers, model.species)) {
    const std::string path = std::string(DensityTablesDirectory()) + use.file;
    if (access(path.c_str(), R_OK) == 0) continue;
    const Species& s = model.species.Goto(use.species);
    missing << "\n#   " << use.file << " for " << s.SymbolText() << " (Z=" << use.Z << ", species " << use.species
            << "), to make the density table " << use.table << " of layer " << use.layer;
    if (use.Z > kLastShippedDensity) missing << ": no radial density ships for Z above " << kLastShippedDensity;
    ++count;
  }
  if (count == 0) return;
  const char* named = std::getenv("EDTDIR") != nullptr ? " (EDTDIR)" : " (the default, as EDTDIR is not set)";
  Refuse(how, std::string(count == 1 ? "a radial density is" : "radial densities are") + " missing from " +
                  DensityTablesDirectory() + named + ":" + missing.str() + "\n# Set EDTDIR to a folder that holds them: " + kWhereTheyShip +
                  ". " + how.nothingDone);
}

}  // namespace morvex
