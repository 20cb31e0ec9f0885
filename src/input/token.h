// One registered keyword of the input file: its name, how its value is read
// and where the value goes.
#pragma once

#include <cstddef>
#include <limits>
#include <variant>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"

namespace morvex {

struct CrystalSite;
struct ImplantRecord;
struct LayerRecord;

// The screening choice per pair of atomic numbers.
using PairTable = short[100][100];

// A record the input fills and the list it is appended to.
struct LayerTarget {
  List<LayerRecord>* list;
  LayerRecord* record;
};
struct SimulationTarget {
  List<ImplantRecord>* list;
  ImplantRecord* record;
};

// Where a keyword's value goes: int (also switches and the int lists), long,
// double (also the real lists), Vector, text buffer, species, sites, pair
// table, or a record with its list.
using KeywordTarget = std::variant<int*, long*, double*, Vector*, char*, List<Species>*, List<CrystalSite>*,
                                   PairTable*, LayerTarget, SimulationTarget>;

// The value kinds of the input file.
enum TokenType {
  TYPE_INT,              // one number, truncated toward zero, into an int
  TYPE_LONG,             // the same into a long
  TYPE_REAL,             // one number into a double
  TYPE_VECTOR,           // three numbers into a Vector
  TYPE_SWITCH,           // On/Yes/1 or Off/No/0 into an int
  TYPE_TEXT,             // words up to a token beginning with "]", each followed by a blank
  TYPE_REAL_LIST,        // up to five non-zero numbers then 0.0; the last one repeats
  TYPE_REAL_LIST_ZERO,   // the same; the slots after the last one become 0.0
  TYPE_INT_LIST,         // up to ten non-zero numbers then 0.0, truncated into ints
  TYPE_ATOM,             // symbol, Z, mass (amu), Debye temperature (K): a Species appended
  TYPE_SITE,             // atom, lattice type, x y z, energy: a pure CrystalSite appended
  TYPE_SITE_FULL,        // two atoms, fraction, type, x y z, two energies: a shared site appended
  TYPE_PAIR_TABLE,       // Z1, Z2, value into a 100 by 100 table of shorts
  TYPE_NEXT_LAYER,       // appends the layer record, then resets it
  TYPE_NEXT_SIMULATION,  // appends a copy of the implant record, which keeps its values
};

// Longest keyword name, characters.
constexpr int kMaxKeywordLength = 24;

// What a vector keyword must be beyond its numbers: a direction has a length
// above zero that a double holds (its square too, as normalising computes it).
enum class VectorKind {
  ANY,
  DIRECTION,
  DIRECTION_OR_ZERO,  // 0 0 0 asks for a default direction
};

// The numbers a keyword accepts (each number of a vector or list) and the
// unit they are written in; the default accepts any number of a double.
struct ValueRange {
  double low = -std::numeric_limits<double>::max();
  double high = std::numeric_limits<double>::max();
  bool aboveLow = false;  // low itself is refused: "positive" is {0, max, true}
  const char* unit = "";  // as docs/keywords.md writes it, empty for a pure number
  bool whole = false;     // an integer keyword that refuses a fraction instead of truncating it
  // A value below it written without a unit word is refused: so low a value
  // is a number meant in another unit (ENERGY 15 meant as keV).
  double bareLow = -std::numeric_limits<double>::max();
  VectorKind vector = VectorKind::ANY;
};

struct Token {
  char name[kMaxKeywordLength + 1] = {};
  TokenType type = TYPE_INT;
  KeywordTarget target;
  std::size_t size = 0;    // capacity of a TYPE_TEXT buffer, terminating zero included
  ValueRange range;
  bool reportOnlyWhenOn = false;  // a TYPE_SWITCH left out of the report while Off
  bool reportOnlyWhenOff = false;  // and one left out while On
  int line = 0;                   // where the file last gave it; 0: never
};

// How a switch is reported.
struct SwitchReport {
  bool reportOnlyWhenOn = false;
  bool reportOnlyWhenOff = false;
};

}  // namespace morvex
