/*
 * Loads, checks, writes and generates the nuclear scattering table of each ordered species pair
 * held by TBL, and builds a pair's deflection table on demand. A table is sought first as a raw
 * binary file with extension lit, then as an ASCII file with extension dat, and otherwise
 * integrated by TC, saved as ASCII and read back. Both readers reject a file that is short, too
 * long, lacks its header text or holds a non-finite value. Bind must come first for any species to
 * be processed; load and store methods take 0-based pair indices, GenerateTable and the lookup
 * paths 1-based ones.
 */
#include "physics/table3d.h"

#include <memory>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "core/check.h"
#include "core/exit_status.h"
#include "core/folder_prefix.h"
#include "core/table_file.h"
#include "physics/screening.h"

namespace morvex {

// The binary form is doubles read back with fread and no byte swapping, so it only reads correctly
// on a little-endian host.
static_assert(std::endian::native == std::endian::little, "binary tables hold little-endian doubles");

namespace {

// Header text of the binary form (n_S tells it from the ASCII form).
constexpr const char* kBinaryHeaderFormat = "nE=%2d,n_S=%2d,nV=%1d";

// dir + name with its extension replaced by `extension`.
void TablePath(char (&path)[512], const char* name, const char* extension) {
  // Only the part after the last dot is cut: "abc.dat" and "abc" both give the folder followed by
  // "abc.lit" for extension "lit".
  char base[64];
  std::snprintf(base, sizeof(base), "%s", name);
  char* dot = std::strrchr(base, '.');
  if (dot != nullptr) *dot = 0;
  std::snprintf(path, sizeof(path), "%s%s.%s", TablesDirectory(), base, extension);
}

// The header of each form begins with its own text and the text's zero byte.
bool HasHeaderText(const char* head, const char* format) {
  char text[64];
  const int n = std::snprintf(text, sizeof(text), format, kTableEnergies, kTableImpacts, kTableValues);
  // Comparing n + 1 bytes includes the terminating zero, so the header must match exactly, and the
  // formatted dimensions must equal the compiled table sizes.
  return std::memcmp(head, text, static_cast<size_t>(n) + 1) == 0;
}
bool HasBinaryHeader(const char* head) { return HasHeaderText(head, kBinaryHeaderFormat); }
bool HasAsciiHeader(const char* head) { return HasHeaderText(head, kAsciiHeaderFormat); }

// Position of the first value of a table that is not finite, -1 when all are.
long FirstNonFinite(const double* table) {
  for (long k = 0; k < kTableSize; ++k)
    if (!std::isfinite(table[k])) return k;
  return -1;
}

}  // namespace

const char* TablesDirectory() {
  // Static, so the string FolderPrefix fills persists across calls.
  static std::string prefix;
  return FolderPrefix("TABLES3DDIR", "./Tables/", prefix);
}

void NuclearTableName(char (&name)[32], const SpecificPotentials& potentials, int Z1, int Z2) {
  std::snprintf(name, sizeof(name), "%cel%02d%02d.dat", PotentialLetter(potentials, Z1, Z2), Z1, Z2);
}

void TBL::Bind(const List<Species>& species, const SpecificPotentials& potentials) {
  // Only addresses are kept: both objects must outlive every later load, generation or lookup.
  species_ = &species;
  potentials_ = &potentials;
}

const Species& TBL::SpeciesAt(int n) const {
  MORVEX_CHECK_NAMED(species_ != nullptr, "species bound to the nuclear tables", "table3d.cpp");
  MORVEX_CHECK(n >= 1 && n <= species_->NumberOfElements(), "table3d.cpp");
  return species_->Goto(n);
}

TBL::TBL() {
  char text[64];
  std::snprintf(text, sizeof(text), kAsciiHeaderFormat, kTableEnergies, kTableImpacts, kTableValues);
  FillTableHeader(header, text);
}

TBL::~TBL() {
  // Release is harmless on empty slots, since freeing or deleting a null pointer does nothing.
  for (int i = 0; i < kMaxSpecies; ++i)
    for (int j = 0; j < kMaxSpecies; ++j) Release(i, j);
}

void TBL::Release(int i, int j) {
  std::free(tables[i][j]);
  tables[i][j] = nullptr;
  // Dropping the deflection table together with the nuclear table makes the next Lookup rebuild it
  // from whatever table takes the slot.
  delete deflections_[i][j];
  deflections_[i][j] = nullptr;
}

void TBL::LoadAll() {
  const int n = species_ == nullptr ? 0 : species_->NumberOfElements();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      char name[32];
      NuclearTableName(name, *potentials_, SpeciesAt(i).Z, SpeciesAt(j).Z);
      // The ASCII form is read only when the binary one fails, and a binary copy is written only
      // when the ASCII read succeeded; a pair with neither stays null.
      if (!LoadBinary(i - 1, j - 1, name) && LoadASCII(i - 1, j - 1, name)) KeepBinaryCopy(i - 1, j - 1, name);
    }
  }
}

int TBL::LoadBinary(int i, int j, const char* name) {
  char path[512];
  TablePath(path, name, "lit");
  std::FILE* in = std::fopen(path, "rb");
  // A missing binary file leaves the slot as it was.
  if (in == nullptr) return 0;
  auto* table = static_cast<double*>(std::malloc(kTableBytes));
  if (table == nullptr) {
    Fatal(kNoMemoryStatus, Formatted("\n# Error: TBL::LoadBinary, I Can't Allocate %d bytes !!\n", kTableBytes));
  }
  char head[kTableHeaderBytes];
  const size_t headRead = std::fread(head, 1, kTableHeaderBytes, in);
  // The table is read only after a whole header, so a file shorter than the header counts as 0
  // bytes.
  const size_t bytes = headRead == kTableHeaderBytes ? std::fread(table, 1, kTableBytes, in) : 0;
  char extra;
  // One more byte after a full table marks a padded file.
  const bool longer = bytes == static_cast<size_t>(kTableBytes) && std::fread(&extra, 1, 1, in) == 1;
  std::fclose(in);
  // Share of the table read: half the table's bytes gives 50.
  const long percent = static_cast<long>(bytes) * 100 / kTableBytes;
  // A cut, padded or damaged file (an interrupted copy, a full disk, a bad
  // sector) must not serve as physics: the table is made again from its source.
  char problem[160] = "";
  long bad = -1;
  // Checks run in this order and only the first problem found is reported.
  if (bytes < static_cast<size_t>(kTableBytes)) std::snprintf(problem, sizeof problem, "incomplete");
  else if (longer) std::snprintf(problem, sizeof problem, "longer than a table");
  else if (!HasBinaryHeader(head)) std::snprintf(problem, sizeof problem, "without the header of a binary table");
  else if ((bad = FirstNonFinite(table)) >= 0)
    std::snprintf(problem, sizeof problem, "holding a value that is not a number (value %ld)", bad);
  if (problem[0] != 0) {
    std::free(table);
    std::fprintf(stderr, "# Found %s (%ld%%) %s: not used, the table is read from its ASCII form or generated "
                         "again.\n", path, percent, problem);
    return 0;
  }
  // Header and slot change only after every check passed, so a rejected file keeps any table
  // already loaded.
  std::memcpy(header, head, kTableHeaderBytes);
  Release(i, j);
  tables[i][j] = table;
  std::fprintf(stderr, "# Found %s (%ld%%) OK. \n", path, percent);
  return 1;
}

int TBL::LoadASCII(int i, int j, const char* name) {
  char path[512];
  TablePath(path, name, "dat");
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) {
    // Unlike the binary reader, a missing ASCII file drops any earlier table of the pair.
    Release(i, j);
    return 0;
  }
  auto* table = static_cast<double*>(std::malloc(kTableBytes));
  if (table == nullptr) {
    Fatal(kNoMemoryStatus, Formatted("\n# Error: TBL::LoadASCII, Can't allocate %d bytes !! \n\n", kTableBytes));
  }
  char head[kTableHeaderBytes];
  int values = 0;
  bool headed = false, trailing = false;
  // The header is a fixed block of bytes; the values follow as whitespace-separated text, and a
  // token that is not a number stops the count early, which is reported as incomplete.
  if (std::fread(head, 1, kTableHeaderBytes, in) == kTableHeaderBytes) {
    headed = HasAsciiHeader(head);
    while (values < kTableSize && std::fscanf(in, "%lf", &table[values]) == 1) ++values;
    char word[2];
    // %1s skips whitespace, so trailing blanks and newlines are allowed while any further token
    // counts as extra.
    trailing = std::fscanf(in, "%1s", word) == 1;
  }
  std::fclose(in);
  char problem[160] = "";
  long bad = -1;
  if (values < kTableSize)
    std::snprintf(problem, sizeof problem, "incomplete (%d of %d values)", values, kTableSize);
  else if (!headed) std::snprintf(problem, sizeof problem, "without the header of a table");
  else if (trailing) std::snprintf(problem, sizeof problem, "with more than %d values", kTableSize);
  else if ((bad = FirstNonFinite(table)) >= 0)
    std::snprintf(problem, sizeof problem, "holding a value that is not a number (value %ld)", bad);
  if (problem[0] != 0) {
    std::free(table);
    // A rejected ASCII file also empties the slot, leaving the pair to be generated.
    Release(i, j);
    std::fprintf(stderr, "# Found ... %s %s: not used, the table is generated again when needed.\n", path,
                 problem);
    return 0;
  }
  std::memcpy(header, head, kTableHeaderBytes);
  Release(i, j);
  tables[i][j] = table;
  std::fprintf(stderr, "# Found ... %s\n", path);
  return 1;
}

bool TBL::StoreBinary(int i, int j, const char* name, int& error) {
  MORVEX_CHECK(tables[i][j] != nullptr, "table3d.cpp");
  char path[512];
  TablePath(path, name, "lit");
  char text[64];
  std::snprintf(text, sizeof(text), kBinaryHeaderFormat, kTableEnergies, kTableImpacts, kTableValues);
  // The shared header member is overwritten with the binary text and its terminator; bytes past it
  // keep what was there.
  std::memcpy(header, text, std::strlen(text) + 1);
  TableFile file;
  // Writing goes through TableFile, whose Commit puts the finished file at the path, so readers do
  // not see a partial table.
  bool ok = file.Open(path);
  if (ok) {
    ok = std::fwrite(header, 1, kTableHeaderBytes, file.Stream()) == kTableHeaderBytes &&
         std::fwrite(tables[i][j], 1, kTableBytes, file.Stream()) == static_cast<size_t>(kTableBytes);
    // Commit is evaluated first so the temporary file is closed and dealt with even after a failed
    // write.
    ok = file.Commit() && ok;
  }
  error = ok ? 0 : file.Error();
  return ok;
}

void TBL::SaveBinary(int i, int j, const char* name) {
  int error = 0;
  if (!StoreBinary(i, j, name, error)) {
    Fatal(kCannotWriteStatus, "# Error: TBL::SaveBinary\n");
  }
}

bool TBL::KeepBinaryCopy(int i, int j, const char* name) {
  int error = 0;
  if (StoreBinary(i, j, name, error)) return true;
  // The binary form only shortens the next start-up: the table itself is loaded.
  char path[512];
  TablePath(path, name, "lit");
  std::fprintf(stderr, "# The binary copy %s can't be written (%s): the table read from its ASCII form is used, "
                       "and later runs read the ASCII form again; make the folder writable to keep the faster "
                       "copy.\n", path, error != 0 ? std::strerror(error) : "write failed");
  return false;
}

void TBL::GenerateTable(int i, int j) {
  const Species& s1 = SpeciesAt(i);
  const int Z1 = s1.Z;
  const double W1 = s1.W;
  const Species& s2 = SpeciesAt(j);
  const int Z2 = s2.Z;
  const double W2 = s2.W;
  char name[32];
  NuclearTableName(name, *potentials_, Z1, Z2);
  std::cerr << "# Generating nuclear stopping table " << name << std::endl;
  char path[512];
  // The ASCII file is written under the .dat name itself, so LoadASCII below finds it through the
  // same name.
  std::snprintf(path, sizeof(path), "%s%s", TablesDirectory(), name);
  std::cerr << "# Z1 = " << Z1 << ",Z2 = " << Z2 << ",W1 = " << W1 << ",W2 = " << W2 << std::endl;
  const auto start = std::chrono::steady_clock::now();
  auto tc = std::make_unique<TC>();
  tc->Init(Z1, Z2, W1, W2, PotentialType(*potentials_, Z1, Z2), kTableEnergies);
  for (int e = 0; e < kTableEnergies; ++e) tc->ComputeRow(e);
  // One line per table, however long it took.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char done[96];
  std::snprintf(done, sizeof done, "# Nuclear table %s: 100%% in %.1f s", name, seconds);
  std::cerr << done << std::endl;
  tc->SAVE_ASCII(path, kTableEnergies);
  // Converts the 1-based species to the 0-based slot; if the saved file fails the ASCII checks the
  // slot stays null and the callers' checks end the run.
  LoadASCII(i - 1, j - 1, name);
}

void TBL::PrepareAll() {
  const int n = species_ == nullptr ? 0 : species_->NumberOfElements();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      char name[32];
      NuclearTableName(name, *potentials_, SpeciesAt(i).Z, SpeciesAt(j).Z);
      if (LoadBinary(i - 1, j - 1, name)) continue;
      if (LoadASCII(i - 1, j - 1, name)) {
        // Re-reading the binary copy checks it as the next start-up will read it, and puts that
        // copy in the slot.
        if (KeepBinaryCopy(i - 1, j - 1, name)) LoadBinary(i - 1, j - 1, name);
      } else {
        GenerateTable(i, j);
      }
      // Every pair must end ready; a failed generation stops here.
      MORVEX_CHECK_NAMED(tables[i - 1][j - 1] != nullptr, "nuclear table ready", "table3d.cpp");
    }
  }
}

const double* TBL::Generated(int i, int j) {
  GenerateTable(i, j);
  MORVEX_CHECK_NAMED(tables[i - 1][j - 1] != nullptr, "generated table loaded", "table3d.cpp");
  return tables[i - 1][j - 1];
}

const DeflectionTable* TBL::Deflections(int i, int j) {
  auto* d = new (std::nothrow) DeflectionTable;
  if (d == nullptr) {
    Fatal(kNoMemoryStatus, Formatted("\n# Error: TBL::Lookup, Can't allocate %zu bytes !!\n", sizeof(DeflectionTable)));
  }
  // Built from the pair's nuclear table, which Lookup has loaded beforehand, and the two species'
  // masses; cached in the slot until Release.
  MakeDeflectionTable(tables[i - 1][j - 1], SpeciesAt(i).W, SpeciesAt(j).W, *d);
  deflections_[i - 1][j - 1] = d;
  return d;
}

void TBL::BeyondTables(double E, double p, int ie, int ip) {
  std::ostringstream m;
  m << "# Error: Maximum energy tabulated reached\n"
    << "# E= " << E << " eV, p=" << p << " angstroms\n"
    << "# nE= " << ie << ", np=" << ip << "\n";
  Fatal(kBeyondNuclearTables, m.str());
}

}  // namespace morvex
