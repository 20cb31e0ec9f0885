#include "input/input.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <system_error>

#include "core/atom.h"
#include "core/check.h"
#include "core/exit_status.h"
#include "input/implant_record.h"
#include "input/value_checks.h"
#include "target/crystal_site.h"
#include "target/layer_record.h"

namespace morvex {

namespace {

// Side of the pair table of specific potentials (atomic numbers 0 to 99).
constexpr int kPairTableSide = 100;

[[noreturn]] void Stop(int status, const std::string& message) {
  Fatal(status, message);
}

// A number of an integer keyword, truncated toward zero; refuses what the
// target type cannot hold instead of letting the conversion wrap.
template <class I>
I TruncateChecked(double v, const Token& t) {
  // Bounds of I as doubles: the truncated value must lie in [min, max].
  const double lo = -std::ldexp(1.0, static_cast<int>(sizeof(I) * 8 - 1));
  const double hi = std::ldexp(1.0, static_cast<int>(sizeof(I) * 8 - 1));
  if (!(v > lo - 1.0 && v < hi)) {
    std::ostringstream m;
    m << "# Error: Input::ReadParameters, " << t.name << " " << v << " does not fit an integer of "
      << sizeof(I) * 8 << " bits; give a smaller value\n";
    Stop(kStatusIntegerRange, m.str());
  }
  return static_cast<I>(v);
}

[[noreturn]] void ListError(const Token& t, const char* limitName, int limit) {
  std::ostringstream m;
  m << "# Error: Input::ReadParameters, " << t.name << " token must end with 0.0\n" << limitName << " = " << limit
    << "\n";
  Stop(kStatusListTooLong, m.str());
}

void CheckSpecies(const Token& t, const std::string& symbol, int z, double mass) {
  std::ostringstream m;
  m << "# Error: Input::ReadParameters, " << t.name << " " << symbol << " " << z << " " << mass << ": ";
  if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'Z') {
    m << "the element symbol \"" << symbol
      << "\" must begin with a capital letter A to Z; write it as in the periodic table (Si, Ge, B)\n";
    Stop(kStatusAtomSymbol, m.str());
  }
  if (!(mass > 0.0)) {
    m << "the mass " << mass
      << " amu is not positive; give Z as a whole number and then the mass (Atom Si 14 28.086 645)\n";
    Stop(kStatusAtomMass, m.str());
  }
  // The collision tables divide by the masses and their reduced mass.
  if (!(mass >= kMinAtomMass && mass <= kMaxAtomMass)) {
    m << "the mass " << mass << " amu is outside " << kMinAtomMass << " to " << kMaxAtomMass
      << " amu; give the mass of the atom in amu (Atom Si 14 28.086 645)\n";
    Stop(kStatusAtomMass, m.str());
  }
  if (z < 1 || z > 102) {
    m << "the atomic number " << z << " is outside 1 to 102; the tables cover only these elements\n";
    Stop(kStatusAtomNumber, m.str());
  }
}

}  // namespace

void Input::Add(const char* name, TokenType type, KeywordTarget target) {
  MORVEX_CHECK(std::strlen(name) <= static_cast<std::size_t>(kMaxKeywordLength), "input.cpp");
  Token t;
  std::strcpy(t.name, name);
  t.type = type;
  t.target = target;
  keywords_.Add(t);
}

namespace {

// The whole input file; ends the run when it cannot be opened or read. A
// folder opens, and its reading fails: taken as an empty file it would run on
// the defaults. A read error is not the end of the file either.
[[noreturn]] void CannotOpen(const std::string& name, const std::string& why) {
  Stop(kStatusCannotOpen, "# Error: Input::ReadParameters, Can't open " + name + why + "\n");
}

std::string ReadWholeFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) CannotOpen(name, "");
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) {
    std::fclose(f);
    CannotOpen(name, ": it is a folder; give the input file");
  }
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  const int error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (error != 0) CannotOpen(name, std::string(": reading it failed (") + std::strerror(error) + "); check the file and its disk");
  return text;
}

}  // namespace

int Input::ReadParameters() {
  std::istringstream in(ReadWholeFile(fileName_));
  in.imbue(std::locale::classic());
  int count = 0;
  std::string word = "start";
  while (!in.eof() && !word.empty()) {
    word.clear();
    in >> word;
    for (const Token& t : keywords_) {
      if (word == t.name) {
        ReadValue(in, t);
        ++count;
      }
    }
  }

  // The record being filled when the file ends is the last layer and the last simulation.
  for (const Token& t : keywords_) {
    if (t.type == TYPE_NEXT_LAYER) {
      const LayerTarget& l = std::get<LayerTarget>(t.target);
      l.list->Add(*l.record);
      break;
    }
  }
  for (const Token& t : keywords_) {
    if (t.type == TYPE_NEXT_SIMULATION) {
      const SimulationTarget& s = std::get<SimulationTarget>(t.target);
      s.list->Add(*s.record);
      break;
    }
  }
  return count;
}

// Stores each value only once it has been read whole: a word where a number
// belongs fails the stream, which ends the reading with the target untouched.
void Input::ReadValue(std::istream& is, const Token& t) {
  switch (t.type) {
    case TYPE_INT: {
      double v;
      if (is >> v) *std::get<int*>(t.target) = TruncateChecked<int32_t>(v, t);
      break;
    }
    case TYPE_LONG: {
      double v;
      if (is >> v) *std::get<long*>(t.target) = TruncateChecked<long>(v, t);
      break;
    }
    case TYPE_REAL: {
      double v;
      if (is >> v) *std::get<double*>(t.target) = v;
      break;
    }
    case TYPE_VECTOR: {
      Vector v;
      if (is >> v.x >> v.y >> v.z) *std::get<Vector*>(t.target) = v;
      break;
    }
    case TYPE_SWITCH: {
      std::string w;
      is >> w;
      int* target = std::get<int*>(t.target);
      if (w == "On" || w == "Yes" || w == "1") {
        *target = 1;
      } else if (w == "Off" || w == "No" || w == "0") {
        *target = 0;
      } else {
        Stop(kStatusBoolean, "# Boolean error (" + std::string(t.name) + ") in: " + fileName_ + "\n");
      }
      break;
    }
    case TYPE_TEXT: {
      char* target = std::get<char*>(t.target);
      target[0] = 0;
      std::string value;
      std::string w;
      is >> w;
      while (w[0] != ']') {
        value += w;
        value += ' ';
        if (is.eof()) {
          Stop(kStatusIncompleteText, "# Error: Input::ReadParameters, Incomplete string in " + fileName_ + "\n");
        }
        w.clear();
        is >> w;
      }
      if (value.size() + 1 > t.size) {
        std::ostringstream m;
        m << "# Error: Input::ReadParameters, the text of " << t.name << " in " << fileName_ << " has "
          << value.size() << " characters but its field holds " << t.size - 1
          << "; shorten it (a closing token beginning with \"]\" may be missing)\n";
        Stop(kStatusTextTooLong, m.str());
      }
      std::memcpy(target, value.c_str(), value.size() + 1);
      break;
    }
    case TYPE_REAL_LIST:
    case TYPE_REAL_LIST_ZERO: {
      double* slots = std::get<double*>(t.target);
      for (int i = 0;; ++i) {
        double v;
        if (!(is >> v)) break;
        if (v == 0.0) {
          // A list of only 0.0 has no last value to repeat: the slots keep theirs.
          if (t.type == TYPE_REAL_LIST_ZERO) {
            for (int k = i; k < kMaxLayers; ++k) slots[k] = 0.0;
          } else if (i > 0) {
            for (int k = i; k < kMaxLayers; ++k) slots[k] = slots[i - 1];
          }
          break;
        }
        if (i == kMaxLayers) ListError(t, "MAXLAYER", kMaxLayers);
        slots[i] = v;
      }
      break;
    }
    case TYPE_INT_LIST: {
      int* slots = std::get<int*>(t.target);
      for (int i = 0;; ++i) {
        double v;
        if (!(is >> v) || v == 0.0) break;
        if (i == N_ATOMS) ListError(t, "N_ATOMS", N_ATOMS);
        slots[i] = TruncateChecked<int32_t>(v, t);
      }
      break;
    }
    case TYPE_ATOM: {
      std::string symbol;
      int z;
      double mass, tDebye;
      if (!(is >> symbol >> z >> mass >> tDebye)) break;
      CheckSpecies(t, symbol, z, mass);
      std::get<List<Species>*>(t.target)->Add(Species(symbol.c_str(), mass, z, tDebye));
      break;
    }
    case TYPE_SITE: {
      int atom, type;
      Vector p;
      double energy;
      if (!(is >> atom >> type >> p.x >> p.y >> p.z >> energy)) break;
      std::get<List<CrystalSite>*>(t.target)->Add(CrystalSite(p, atom, atom, 1.0, type, energy, energy));
      break;
    }
    case TYPE_SITE_FULL: {
      int atom1, atom2, type;
      double fraction, energy1, energy2;
      Vector p;
      if (!(is >> atom1 >> atom2 >> fraction >> type >> p.x >> p.y >> p.z >> energy1 >> energy2)) break;
      std::get<List<CrystalSite>*>(t.target)->Add(CrystalSite(p, atom1, atom2, fraction, type, energy1, energy2));
      break;
    }
    case TYPE_PAIR_TABLE: {
      int z1, z2, value;
      if (!(is >> z1 >> z2 >> value)) break;
      if (z1 < 0 || z1 >= kPairTableSide || z2 < 0 || z2 >= kPairTableSide) {
        std::ostringstream m;
        m << "# Error: Input::ReadParameters, " << t.name << " " << z1 << " " << z2 << " " << value
          << ": the atomic numbers must lie in 0 to 99; write the pair as Z1 Z2 followed by the potential\n";
        Stop(kStatusPairIndex, m.str());
      }
      PairTable& table = *std::get<PairTable*>(t.target);
      table[z1][z2] = static_cast<short>(value);
      break;
    }
    case TYPE_NEXT_LAYER: {
      const LayerTarget& l = std::get<LayerTarget>(t.target);
      l.list->Add(*l.record);
      *l.record = LayerRecord();
      break;
    }
    case TYPE_NEXT_SIMULATION: {
      const SimulationTarget& s = std::get<SimulationTarget>(t.target);
      s.list->Add(*s.record);
      break;
    }
  }
}

}  // namespace morvex
