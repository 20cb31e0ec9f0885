#include "physics/table3d.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "core/check.h"
#include "physics/screening.h"
#include "physics/table_file.h"

namespace morvex {

static_assert(std::endian::native == std::endian::little, "binary tables hold little-endian doubles");

namespace {

// Header text of the binary form (n_S tells it from the ASCII form).
constexpr const char* kBinaryHeaderFormat = "nE=%2d,n_S=%2d,nV=%1d";

// dir + name with its extension replaced by `extension`.
void TablePath(char (&path)[512], const char* name, const char* extension) {
  char base[64];
  std::snprintf(base, sizeof(base), "%s", name);
  char* dot = std::strrchr(base, '.');
  if (dot != nullptr) *dot = 0;
  std::snprintf(path, sizeof(path), "%s%s.%s", TablesDirectory(), base, extension);
}

const Species& SpeciesAt(int n) {
  MORVEX_CHECK(n >= 1 && n <= AtomList.NumberOfElements(), "table3d.cpp");
  return AtomList.Goto(n);
}

}  // namespace

const char* TablesDirectory() {
  const char* dir = std::getenv("TABLES3DDIR");
  return dir != nullptr ? dir : "./Tables/";
}

void NuclearTableName(char (&name)[32], int Z1, int Z2) {
  std::snprintf(name, sizeof(name), "%cel%02d%02d.dat", PotentialLetter(Z1, Z2), Z1, Z2);
}

TBL::TBL() {
  char text[64];
  std::snprintf(text, sizeof(text), kAsciiHeaderFormat, kTableEnergies, kTableImpacts, kTableValues);
  FillTableHeader(header, text);
}

TBL::~TBL() {
  for (int i = 0; i < kMaxSpecies; ++i)
    for (int j = 0; j < kMaxSpecies; ++j) Release(i, j);
}

void TBL::Release(int i, int j) {
  std::free(tables[i][j]);
  tables[i][j] = nullptr;
  delete deflections_[i][j];
  deflections_[i][j] = nullptr;
}

void TBL::LoadAll() {
  const int n = AtomList.NumberOfElements();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      char name[32];
      NuclearTableName(name, SpeciesAt(i).Z, SpeciesAt(j).Z);
      if (!LoadBinary(i - 1, j - 1, name) && LoadASCII(i - 1, j - 1, name)) SaveBinary(i - 1, j - 1, name);
    }
  }
}

int TBL::LoadBinary(int i, int j, const char* name) {
  char path[512];
  TablePath(path, name, "lit");
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return 0;
  auto* table = static_cast<double*>(std::malloc(kTableBytes));
  if (table == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n# Error: TBL::LoadBinary, I Can't Allocate %d bytes !!\n", kTableBytes);
    std::exit(302);
  }
  char head[kTableHeaderBytes];
  const size_t headRead = std::fread(head, 1, kTableHeaderBytes, in);
  const size_t bytes = headRead == kTableHeaderBytes ? std::fread(table, 1, kTableBytes, in) : 0;
  std::fclose(in);
  const long percent = static_cast<long>(bytes) * 100 / kTableBytes;
  if (bytes < static_cast<size_t>(kTableBytes)) {
    // A cut table (an interrupted copy, a full disk) must not serve as physics.
    std::free(table);
    std::fprintf(stderr, "# Found %s (%ld%%) incomplete: not used, the table is read from its ASCII form "
                         "or generated again.\n", path, percent);
    return 0;
  }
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
    Release(i, j);
    return 0;
  }
  auto* table = static_cast<double*>(std::malloc(kTableBytes));
  if (table == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n# Error: TBL::LoadASCII, Can't allocate %d bytes !! \n\n", kTableBytes);
    std::exit(302);
  }
  char head[kTableHeaderBytes];
  int values = 0;
  if (std::fread(head, 1, kTableHeaderBytes, in) == kTableHeaderBytes) {
    while (values < kTableSize && std::fscanf(in, "%lf", &table[values]) == 1) ++values;
  }
  std::fclose(in);
  if (values < kTableSize) {
    std::free(table);
    Release(i, j);
    std::fprintf(stderr, "# Found ... %s incomplete (%d of %d values): not used, the table is generated "
                         "again when needed.\n", path, values, kTableSize);
    return 0;
  }
  std::memcpy(header, head, kTableHeaderBytes);
  Release(i, j);
  tables[i][j] = table;
  std::fprintf(stderr, "# Found ... %s\n", path);
  return 1;
}

void TBL::SaveBinary(int i, int j, const char* name) {
  MORVEX_CHECK(tables[i][j] != nullptr, "table3d.cpp");
  char path[512];
  TablePath(path, name, "lit");
  char text[64];
  std::snprintf(text, sizeof(text), kBinaryHeaderFormat, kTableEnergies, kTableImpacts, kTableValues);
  std::memcpy(header, text, std::strlen(text) + 1);
  TableFile file;
  bool ok = file.Open(path);
  if (ok) {
    ok = std::fwrite(header, 1, kTableHeaderBytes, file.Stream()) == kTableHeaderBytes &&
         std::fwrite(tables[i][j], 1, kTableBytes, file.Stream()) == static_cast<size_t>(kTableBytes);
    ok = file.Commit() && ok;
  }
  if (!ok) {
    std::fflush(stdout);
    std::fprintf(stderr, "# Error: TBL::SaveBinary\n");
    std::exit(301);
  }
}

void TBL::GenerateTable(int i, int j) {
  const Species& s1 = SpeciesAt(i);
  const int Z1 = s1.Z;
  const double W1 = s1.W;
  const Species& s2 = SpeciesAt(j);
  const int Z2 = s2.Z;
  const double W2 = s2.W;
  char name[32];
  NuclearTableName(name, Z1, Z2);
  std::cerr << "# Generating nuclear stopping table " << name << std::endl;
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s", TablesDirectory(), name);
  std::cerr << "# Z1 = " << Z1 << ",Z2 = " << Z2 << ",W1 = " << W1 << ",W2 = " << W2 << std::endl;
  gTC.Init(Z1, Z2, W1, W2, "none", kTableEnergies, 0, 1);
  for (int e = 0; e < kTableEnergies; ++e) gTC.ComputeRow(e);
  std::cerr << std::endl;
  gTC.SAVE_ASCII(path, kTableEnergies);
  LoadASCII(i - 1, j - 1, name);
}

void TBL::PrepareAll() {
  const int n = AtomList.NumberOfElements();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      char name[32];
      NuclearTableName(name, SpeciesAt(i).Z, SpeciesAt(j).Z);
      if (LoadBinary(i - 1, j - 1, name)) continue;
      if (LoadASCII(i - 1, j - 1, name)) {
        SaveBinary(i - 1, j - 1, name);
        LoadBinary(i - 1, j - 1, name);
      } else {
        GenerateTable(i, j);
      }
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
    std::fflush(stdout);
    std::fprintf(stderr, "\n# Error: TBL::Lookup, Can't allocate %zu bytes !!\n", sizeof(DeflectionTable));
    std::exit(302);
  }
  MakeDeflectionTable(tables[i - 1][j - 1], SpeciesAt(i).W, SpeciesAt(j).W, *d);
  deflections_[i - 1][j - 1] = d;
  return d;
}

void TBL::BeyondTables(double E, double p, int ie, int ip) {
  std::cout.flush();
  std::cerr << "# Error: Maximum energy tabulated reached\n"
            << "# E= " << E << " eV, p=" << p << " angstroms\n"
            << "# nE= " << ie << ", np=" << ip << "\n";
  std::exit(407);
}

}  // namespace morvex
