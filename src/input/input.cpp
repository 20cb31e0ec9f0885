#include "input/input.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/atom.h"
#include "core/check.h"
#include "core/elements.h"
#include "core/exit_status.h"
#include "input/implant_record.h"
#include "input/near_miss.h"
#include "input/value_checks.h"
#include "input/words.h"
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

std::ostringstream SpeciesHead(const Token& t, const std::string& symbol, int z, double mass) {
  std::ostringstream m;
  m << "# Error: Input::ReadParameters, " << t.name << " " << symbol << " " << z << " " << mass << ": ";
  return m;
}

void CheckSymbolCapital(const Token& t, const std::string& symbol, int z, double mass) {
  if (!symbol.empty() && symbol[0] >= 'A' && symbol[0] <= 'Z') return;
  std::ostringstream m = SpeciesHead(t, symbol, z, mass);
  m << "the element symbol \"" << symbol
    << "\" must begin with a capital letter A to Z; write it as in the periodic table (Si, Ge, B)\n";
  Stop(kStatusAtomSymbol, m.str());
}

void CheckSpecies(const Token& t, const std::string& symbol, int z, double mass) {
  CheckSymbolCapital(t, symbol, z, mass);
  std::ostringstream m = SpeciesHead(t, symbol, z, mass);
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

void Input::Add(const char* name, TokenType type, KeywordTarget target, const ValueRange& range) {
  MORVEX_CHECK(std::strlen(name) <= static_cast<std::size_t>(kMaxKeywordLength), "input.cpp");
  Token t;
  std::strcpy(t.name, name);
  t.type = type;
  t.target = target;
  t.range = range;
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
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    text.append(block, n);
    if (text.size() > kMaxInputBytes) {
      std::fclose(f);
      Stop(kStatusInputBounds, "# Error: Input::ReadParameters, " + name + " holds more than " +
                                   std::to_string(kMaxInputBytes) + " bytes (16 MB), more than any input of keywords: "
                                   "it is not an input file (a device or a data file given by mistake?); give the "
                                   "input file\n");
    }
  }
  const int error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (error != 0) CannotOpen(name, std::string(": reading it failed (") + std::strerror(error) + "); check the file and its disk");
  return text;
}

}  // namespace

namespace {

// The reading of one keyword's value: where it stands and what the file holds.
struct Reading {
  const std::string& file;
  const List<Token>& keywords;
  WordReader& words;
  const Token& token;
  int line;  // of the keyword
};

const Token* FindKeyword(const List<Token>& keywords, const std::string& word) {
  for (const Token& t : keywords)
    if (word == t.name) return &t;
  return nullptr;
}

std::string Number(double v) {
  std::ostringstream m;
  m.imbue(std::locale::classic());
  m.precision(10);
  m << v;
  return m.str();
}

// Lengths are named in full: a depth in nm where the input reads angstrom
// gives a layer ten times too thin without any other sign.
std::string UnitName(const char* unit) {
  if (std::strcmp(unit, "Å") == 0) return "Å (angstrom, 10 Å = 1 nm)";
  return unit;
}

std::string Unit(const ValueRange& r) { return r.unit[0] != 0 ? " " + UnitName(r.unit) : std::string(); }

// "from -90 to 90 degree", "positive, in eV", ...
std::string RangeText(const ValueRange& r) {
  const double max = std::numeric_limits<double>::max();
  std::string text;
  if (r.high == max) {
    if (r.low == -max) return "any number" + (r.unit[0] != 0 ? ", in " + UnitName(r.unit) : std::string());
    if (r.low == 0.0) text = r.aboveLow ? "positive" : "0 or more";
    else text = (r.aboveLow ? "above " : "at least ") + Number(r.low);
    return text + (r.unit[0] != 0 ? ", in " + UnitName(r.unit) : std::string());
  }
  if (r.low == -max) return "at most " + Number(r.high) + Unit(r);
  if (r.aboveLow) return "above " + Number(r.low) + " and at most " + Number(r.high) + Unit(r);
  return "from " + Number(r.low) + " to " + Number(r.high) + Unit(r);
}

std::string Head(const Reading& r, int line) {
  std::ostringstream m;
  m << "# Error: Input::ReadParameters, " << r.file << " line " << line << ": " << r.token.name << " ";
  return m.str();
}

// A unit word that may follow a value, standing apart ("15 keV"), and the
// factor to the keyword's unit.
struct UnitWord {
  const char* unit;  // the keyword's unit, as its ValueRange names it
  const char* word;
  double factor;
};
constexpr UnitWord kUnitWords[] = {
    {"eV", "eV", 1.0},         {"eV", "keV", 1e3},        {"eV", "MeV", 1e6},       {"Å", "A", 1.0},
    {"Å", "Å", 1.0},           {"Å", "angstrom", 1.0},    {"Å", "nm", 10.0},        {"Å", "um", 1e4},
    {"Å", "µm", 1e4},          {"degree", "deg", 1.0},    {"degree", "degree", 1.0}, {"degree", "degrees", 1.0},
    {"degree", "°", 1.0},      {"K", "K", 1.0},           {"%", "%", 1.0},           {"ions/cm²", "cm-2", 1.0},
    {"ions/cm²", "/cm2", 1.0}, {"ions/cm²", "ions/cm2", 1.0}, {"ions/cm²", "ions/cm²", 1.0}, {"ions/cm²", "cm^-2", 1.0},
};

// The number a unit glued to a value stands for, in the keyword's unit, when
// it is one of the keyword's unit words ("10keV" for eV: 10000); empty otherwise.
std::string Converted(double v, const std::string& glued, const ValueRange& range) {
  for (const UnitWord& u : kUnitWords)
    if (std::strcmp(range.unit, u.unit) == 0 && glued == u.word) return Number(v * u.factor);
  return {};
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == 0;
}

std::string UnitsOf(const char* unit) {
  std::string list;
  for (const UnitWord& u : kUnitWords) {
    if (std::strcmp(u.unit, unit) != 0) continue;
    if (!list.empty()) list += ", ";
    list += u.word;
  }
  return list;
}

// Reads a unit word after the value(s) of a keyword that has a unit: its own
// units convert `values` and are taken; a unit of another quantity, or one
// written in other capitals (meV is not MeV), ends the run. Any other word is
// left for the reader. Returns whether a unit was given.
bool ReadUnit(const Reading& r, double* values, int count) {
  const char* unit = r.token.range.unit;
  Word w;
  if (unit[0] == 0 || !r.words.Peek(w) || w.inNote) return false;
  for (const UnitWord& u : kUnitWords) {
    if (std::strcmp(u.unit, unit) == 0 && w.text == u.word) {
      r.words.Next(w);
      for (int i = 0; i < count; ++i) values[i] *= u.factor;
      return true;
    }
  }
  // One letter ("A", "K") is too often a word of a note to be refused.
  if (w.text.size() < 2) return false;
  for (const UnitWord& u : kUnitWords) {
    if (!SameIgnoringCase(w.text, u.word)) continue;
    const std::string problem =
        std::strcmp(u.unit, unit) == 0
            ? "the unit \"" + w.text + "\" is written in other capitals than " + u.word + " (capitals count: meV is not MeV)"
            : "\"" + w.text + "\" is a unit of another quantity than " + r.token.name + " reads";
    Fatal(kStatusNotANumber, Head(r, w.line) + "reads a value in " + UnitName(unit) + ", or with one of the units " +
                                 UnitsOf(unit) + " after it, but " + problem + "; write the value in one of these\n");
  }
  return false;
}

// Refuses a value below the keyword's bareLow when no unit word was given.
void CheckBare(const Reading& r, double v, bool unitGiven) {
  const ValueRange& range = r.token.range;
  // A value not positive has its own refusal, after the reading.
  if (unitGiven || !(v > 0.0 && v < range.bareLow)) return;
  Fatal(kStatusValueRange,
        Head(r, r.line) + Number(v) + " is read in " + UnitName(range.unit) + ", and " + Number(v) + " " + range.unit +
            " is below " + Number(range.bareLow) + " " + range.unit + ", lower than any implant: the number was likely meant "
            "in another unit. Give the unit after the value (" + r.token.name + " " + Number(v) + " keV, or " +
            Number(v * 1e3) + "), or write " + r.token.name + " " + Number(v) + " " + range.unit + " if " + Number(v) +
            " " + range.unit + " is meant\n");
}

// The next word as a number of the keyword; `what` names it in the messages
// ("a number", "the atomic number Z"). Ends the run when the word is not a
// number alone.
double NextNumber(const Reading& r, const char* what) {
  Word w;
  if (!r.words.Next(w)) {
    Fatal(kStatusNotANumber, Head(r, r.line) + "has no value: the file ends where " + what +
                                 " belongs; give the value after the keyword\n");
  }
  double v = 0.0;
  std::size_t end = 0;
  switch (ReadNumber(w.text, v, end)) {
    case NumberText::NUMBER:
      return v;
    case NumberText::WORD: {
      std::string problem;
      if (FindKeyword(r.keywords, w.text) != nullptr) {
        problem = "reads " + std::string(what) + ", but the next word is the keyword " + w.text +
                  ": the value is missing; give it after " + r.token.name + "\n";
      } else {
        problem = "reads " + std::string(what) + ", not the word \"" + w.text +
                  "\"; write the value in digits (docs/keywords.md lists what each keyword reads)\n";
      }
      Fatal(kStatusNotANumber, Head(r, w.line) + problem);
    }
    case NumberText::GLUED: {
      const std::string glued = w.text.substr(end);
      std::string problem;
      if (glued[0] == ',') {
        std::string dotted = w.text;
        dotted[end] = '.';
        problem = "reads " + std::string(what) + ", not \"" + w.text + "\": a comma is not a decimal point; write " +
                  dotted + "\n";
      } else {
        problem = "reads " + std::string(what) + ", not \"" + w.text + "\": a value is written as a number alone, ";
        if (r.token.range.unit[0] != 0) {
          problem += std::string("in the unit docs/keywords.md gives it, here ") + r.token.range.unit;
          const std::string converted = Converted(v, glued, r.token.range);
          if (!converted.empty()) {
            problem += " (write " + converted + "), or the unit as a word of its own: " + w.text.substr(0, end) + " " + glued;
          }
        } else {
          problem += "without a unit (docs/keywords.md)";
        }
        problem += "\n";
      }
      Fatal(kStatusNotANumber, Head(r, w.line) + problem);
    }
    case NumberText::OUT_OF_RANGE:
      Fatal(kStatusValueRange, Head(r, w.line) + "\"" + w.text + "\" is beyond the numbers a double holds; give " +
                                   RangeText(r.token.range) + "\n");
  }
  return v;
}

// Ends the run when a number of the keyword lies outside its range.
void CheckRange(const Reading& r, double v) {
  const ValueRange& range = r.token.range;
  if (v >= range.low && v <= range.high && !(range.aboveLow && v == range.low)) return;
  Fatal(kStatusValueRange, Head(r, r.line) + Number(v) + " is outside what it accepts: " + RangeText(range) +
                               "; give a value in that range (docs/keywords.md)\n");
}

// A direction must point somewhere: a zero vector, or one whose squared
// length a double cannot hold, normalises to nothing and the run would go on
// along no direction at all.
void CheckDirection(const Reading& r, const Vector& v) {
  const VectorKind kind = r.token.range.vector;
  if (kind == VectorKind::ANY) return;
  const bool zero = v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
  if (zero && kind == VectorKind::DIRECTION_OR_ZERO) return;
  const double square = v.x * v.x + v.y * v.y + v.z * v.z;
  if (!zero && std::isfinite(square) && square > 0.0) return;
  const std::string given = Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
  std::string why = zero ? "a zero vector points nowhere"
                         : "its length is beyond what a double holds, so it has no direction once normalised";
  Fatal(kStatusValueRange, Head(r, r.line) + given + " is not a direction: " + why +
                               "; give the direction in crystal axes as small numbers in the same ratio (" +
                               r.token.name + " 1 0 0, 1 1 0 or 1 1 1)\n");
}

// A number of a record that must be whole (an atomic number, a species index).
int NextWhole(const Reading& r, const char* what) {
  const double v = NextNumber(r, what);
  if (v != std::trunc(v)) {
    Fatal(kStatusNotANumber, Head(r, r.line) + "reads " + what + " as a whole number, not " + Number(v) + "\n");
  }
  return TruncateChecked<int32_t>(v, r.token);
}

// The symbol names the species everywhere (reports, profiles, legends) but
// the physics takes Z and the mass: a symbol that is not the element of its Z
// would run one element under the name of another. Only the two characters a
// species keeps are compared, so "Germanium" stands for Ge.
void CheckElement(const Reading& r, const std::string& symbol, int z, double mass) {
  const std::string kept = symbol.substr(0, 2);
  const std::string ofZ = ElementSymbol(z);
  if (kept == ofZ) return;
  std::ostringstream m;
  m << Head(r, r.line) << symbol << " " << z << " " << Number(mass) << ": ";
  const int zOfSymbol = ElementNumber(kept);
  const int zAnyCase = ElementNumberAnyCase(kept);
  if (zOfSymbol != 0) {
    m << kept << " is the symbol of Z " << zOfSymbol << ", but Z " << z << " is " << ofZ
      << ": the run would simulate " << ofZ << " under the name " << kept << ". Write " << r.token.name << " " << ofZ
      << " " << z << " ... for " << ofZ << ", or give " << kept << " its own Z " << zOfSymbol << " and mass\n";
  } else if (zAnyCase != 0) {
    m << "\"" << symbol << "\" is no element symbol; write it as the periodic table does (" << ElementSymbol(zAnyCase)
      << ", capitals count); Z " << z << " is " << ofZ << "\n";
  } else {
    m << "\"" << symbol << "\" is no element symbol; Z " << z << " is " << ofZ << ": write " << r.token.name << " "
      << ofZ << " " << z << " ...\n";
  }
  Fatal(kStatusAtomElement, m.str());
}

// The numbers an Atom line gives after its symbol, in their order Z, mass
// (amu), Debye temperature (K); each may be left out from the end, or written
// "-", and then comes from the periodic table.
struct AtomValues {
  std::optional<int> z;
  std::optional<double> mass;
  std::optional<double> debyeTemperature;
};

constexpr const char* kFromTable = "-";

// Whether the next word is one more value of the Atom line: a number (a
// malformed one too, which NextNumber then refuses) or "-". A keyword, free
// text or a note ends the line's values.
bool AtomValueFollows(const Reading& r) {
  Word w;
  if (!r.words.Peek(w) || w.inNote) return false;
  if (w.text == kFromTable) return true;
  double v;
  std::size_t end;
  return ReadNumber(w.text, v, end) != NumberText::WORD;
}

bool TakeFromTable(const Reading& r) {
  Word w;
  r.words.Peek(w);
  if (w.text != kFromTable) return false;
  r.words.Next(w);
  return true;
}

AtomValues ReadAtomValues(const Reading& r) {
  AtomValues v;
  if (!AtomValueFollows(r)) return v;
  if (!TakeFromTable(r)) v.z = NextWhole(r, "the atomic number Z");
  if (!AtomValueFollows(r)) return v;
  if (!TakeFromTable(r)) v.mass = NextNumber(r, "the mass in amu");
  if (!AtomValueFollows(r)) return v;
  if (!TakeFromTable(r)) v.debyeTemperature = NextNumber(r, "the Debye temperature in K");
  return v;
}

// The species of an Atom line: what it gives, the rest from the periodic
// table of its symbol's element.
Species SpeciesOf(const Reading& r, const std::string& symbol, const AtomValues& given) {
  const std::string kept = symbol.substr(0, 2);
  const bool complete = given.z && given.mass && given.debyeTemperature;
  const int z = given.z.value_or(ElementNumber(kept));
  if (!complete && !given.z && z == 0) {
    CheckSymbolCapital(r.token, symbol, z, given.mass.value_or(0.0));
    const int zAnyCase = ElementNumberAnyCase(kept);
    std::ostringstream m;
    m << Head(r, r.line) << symbol << ": \"" << kept << "\" is no element symbol, so its Z, mass and Debye "
      << "temperature cannot be taken from the periodic table; "
      << (zAnyCase != 0 ? "write it as the periodic table does (" + ElementSymbol(zAnyCase) + ", capitals count)"
                        : std::string("write the symbol of the element (Atom As)"))
      << ", or give all three after it (Atom As 33 74.922 282)\n";
    Fatal(kStatusAtomElement, m.str());
  }
  const ElementData table = ElementDataOf(z);
  if (!complete && table.z == 0) {
    if (z >= 1 && z <= kLastElement) CheckElement(r, symbol, z, given.mass.value_or(0.0));
    Fatal(kStatusAtomNumber, Head(r, r.line) + symbol + " " + std::to_string(z) + ": the periodic table here holds " +
                                 "masses and Debye temperatures for Z 1 to " + std::to_string(kLastTabulatedElement) +
                                 " (H to U); give the mass in amu and the Debye temperature in K after Z\n");
  }
  const double mass = given.mass.value_or(table.mass);
  const double debye = given.debyeTemperature.value_or(table.debyeTemperature);
  CheckSpecies(r.token, symbol, z, mass);
  CheckElement(r, symbol, z, mass);
  if (!(debye >= 0.0)) {
    Fatal(kStatusValueRange, Head(r, r.line) + symbol + ": the Debye temperature " + Number(debye) +
                                 " K is negative; give it in kelvin (Si 645)\n");
  }
  // Only atoms on crystal sites vibrate: a stand-in there sets their amplitude.
  if (!given.debyeTemperature && !table.debyeMeasured) {
    std::cerr << "# Warning: Input::ReadParameters, " << r.file << " line " << r.line << ": Atom " << symbol
              << " takes the Debye temperature " << Number(debye) << " K, a stand-in: no measured value of solid "
              << ElementSymbol(z) << " is tabulated. It sets the thermal vibration of " << ElementSymbol(z)
              << " only where it stands on a crystal site; there give the Debye temperature of that solid (Atom "
              << symbol << " " << z << " " << Number(mass) << " ...)\n";
  }
  return Species(symbol.c_str(), mass, z, debye);
}

}  // namespace

int Input::LineOf(const char* name) const {
  const Token* t = FindKeyword(keywords_, name);
  return t != nullptr ? t->line : 0;
}

int Input::ReadParameters() {
  const std::string text = ReadWholeFile(fileName_);
  WordReader words(text);
  int count = 0;
  int simulations = 1;
  int lastLine = 0;
  bool afterValue = false;
  for (Word w; words.Next(w);) {
    Token* t = const_cast<Token*>(FindKeyword(keywords_, w.text));
    const bool keywordPlace = w.line != lastLine || afterValue;
    lastLine = w.line;
    afterValue = false;
    if (t == nullptr) {
      CheckFreeWord(words, w, keywordPlace);
      continue;
    }
    // Refused at once: each simulation costs the set-up time and memory.
    if (t->type == TYPE_NEXT_SIMULATION && ++simulations > kMaxSimulations) {
      std::ostringstream m;
      m << "# Error: Input::ReadParameters, " << fileName_ << " line " << w.line << ": NextSimulation begins simulation "
        << simulations << ", but a run holds at most " << kMaxSimulations
        << " simulations; split the input into several runs\n";
      Stop(kStatusInputBounds, m.str());
    }
    t->line = w.line;
    ReadValue(words, *t, w.line);
    ++count;
    afterValue = true;
    lastLine = words.Line();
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

namespace {

bool IsSwitchWord(const std::string& w) {
  return w == "On" || w == "Off" || w == "Yes" || w == "No" || w == "1" || w == "0";
}

bool StartsANumber(const std::string& w) {
  double v;
  std::size_t end;
  return !w.empty() && ReadNumber(w, v, end) != NumberText::WORD;
}

// Whether what follows a word that resembles `t` is a value `t` would read:
// then the word is a mistyped keyword, not a note. `glued` is what stood
// after an '=' or ':' in the word itself.
bool ValueFollows(const Token& t, const std::string& glued, const WordReader& words) {
  WordReader ahead = words;
  Word next, after;
  if (glued.empty() && !ahead.Next(next)) return t.type == TYPE_NEXT_LAYER || t.type == TYPE_NEXT_SIMULATION;
  const std::string& value = glued.empty() ? next.text : glued;
  switch (t.type) {
    case TYPE_NEXT_LAYER:
    case TYPE_NEXT_SIMULATION:
      return true;  // nobody writes these as prose
    case TYPE_SWITCH:
      return IsSwitchWord(value);
    case TYPE_TEXT:
      return value[0] == ']' || (ahead.Next(after) && after.text[0] == ']');
    case TYPE_ATOM: {
      // "atom As" alone on its line is the short form of the keyword too.
      if (!(value[0] >= 'A' && value[0] <= 'Z')) return false;
      if (!ahead.Next(after)) return ElementNumber(value) != 0;
      return StartsANumber(after.text) || (ElementNumber(value) != 0 && after.line != next.line);
    }
    default:
      return StartsANumber(value);
  }
}

}  // namespace

void Input::CheckFreeWord(WordReader& words, const Word& w, bool keywordPlace) {
  if (w.inNote || !std::isalpha(static_cast<unsigned char>(w.text[0]))) return;
  // "Dose=3e14" and "Dose:" are the keyword with its value glued on.
  std::string stem = w.text, glued;
  const std::size_t sign = w.text.find_first_of("=:");
  if (sign != std::string::npos) {
    stem = w.text.substr(0, sign);
    glued = w.text.substr(sign + 1);
  }
  const Token* t = FindKeyword(keywords_, stem);
  // Inside a sentence only a keyword in other capitals is worth a note: words
  // a few letters from a keyword ("every", "energies") are common there, and
  // a keyword stands first on its line or after another keyword's value.
  if (t == nullptr) t = ResembledKeyword(stem, keywords_);
  if (t == nullptr) return;
  if (!keywordPlace && EditDistance(stem, t->name) != 0) return;
  std::ostringstream m;
  m << fileName_ << " line " << w.line << ": \"" << w.text << "\" is not a keyword";
  if (keywordPlace && ValueFollows(*t, glued, words)) {
    m << ", but it resembles " << t->name << " and a value follows it: as written, " << t->name
      << " keeps its earlier value or default. Write the keyword exactly (" << t->name << ", capitals count"
      << (stem != w.text ? ", its value after a blank" : "") << "), or put a note on a line that begins with #\n";
    Fatal(kStatusNearMiss, "# Error: Input::ReadParameters, " + m.str());
  }
  m << " and is skipped as free text, but it resembles " << t->name << "; write " << t->name
    << " exactly if a value was meant\n";
  std::cerr << "# Warning: Input::ReadParameters, " << m.str();
  std::cerr.flush();
  nearMisses_.push_back({w.line, w.text, t->name});
}

void Input::ReadValue(WordReader& words, const Token& t, int line) {
  const Reading r{fileName_, keywords_, words, t, line};
  switch (t.type) {
    case TYPE_INT: {
      const double read = NextNumber(r, "a number");
      if (t.range.whole && read != std::trunc(read)) {
        Fatal(kStatusNotANumber, Head(r, r.line) + "reads a whole number, not " + Number(read) + "\n");
      }
      const int v = TruncateChecked<int32_t>(read, t);
      CheckRange(r, v);
      *std::get<int*>(t.target) = v;
      break;
    }
    case TYPE_LONG: {
      const long v = TruncateChecked<long>(NextNumber(r, "a number"), t);
      CheckRange(r, static_cast<double>(v));
      *std::get<long*>(t.target) = v;
      break;
    }
    case TYPE_REAL: {
      double v = NextNumber(r, "a number");
      const bool unitGiven = ReadUnit(r, &v, 1);
      CheckRange(r, v);
      CheckBare(r, v, unitGiven);
      *std::get<double*>(t.target) = v;
      break;
    }
    case TYPE_VECTOR: {
      double xyz[3];
      for (double& c : xyz) c = NextNumber(r, "three numbers x y z");
      ReadUnit(r, xyz, 3);  // one unit after the three numbers holds for all three
      for (double c : xyz) CheckRange(r, c);
      const Vector v(xyz[0], xyz[1], xyz[2]);
      CheckDirection(r, v);
      *std::get<Vector*>(t.target) = v;
      break;
    }
    case TYPE_SWITCH: {
      Word w;
      words.Next(w);
      int* target = std::get<int*>(t.target);
      if (w.text == "On" || w.text == "Yes" || w.text == "1") {
        *target = 1;
      } else if (w.text == "Off" || w.text == "No" || w.text == "0") {
        *target = 0;
      } else {
        Stop(kStatusBoolean, "# Boolean error (" + std::string(t.name) + ") in: " + fileName_ + "\n" + Head(r, line) +
                                 "reads On, Off, Yes, No, 1 or 0 (capitals count), not \"" + w.text + "\"\n");
      }
      break;
    }
    case TYPE_TEXT: {
      char* target = std::get<char*>(t.target);
      target[0] = 0;
      std::string value;
      for (Word w;;) {
        if (!words.Next(w)) {
          Stop(kStatusIncompleteText, "# Error: Input::ReadParameters, Incomplete string in " + fileName_ + ": the text of " +
                                          t.name + " begun on line " + std::to_string(line) +
                                          " has no closing ]; end it with a word ] standing apart\n");
        }
        if (w.text[0] == ']') break;
        // A text keyword inside a text means the closing ] was forgotten.
        const Token* inside = FindKeyword(keywords_, w.text);
        if (inside != nullptr && inside->type == TYPE_TEXT) {
          Stop(kStatusIncompleteText, "# Error: Input::ReadParameters, Incomplete string in " + fileName_ + ": the text of " +
                                          t.name + " begun on line " + std::to_string(line) + " reaches " + w.text +
                                          " on line " + std::to_string(w.line) +
                                          " before its closing ]; end it with a word ] standing apart\n");
        }
        value += w.text;
        value += ' ';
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
        const double v = NextNumber(r, "numbers closed by 0.0");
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
        CheckRange(r, v);
        slots[i] = v;
      }
      break;
    }
    case TYPE_INT_LIST: {
      int* slots = std::get<int*>(t.target);
      for (int i = 0;; ++i) {
        const double v = NextNumber(r, "numbers closed by 0");
        if (v == 0.0) break;
        if (i == N_ATOMS) ListError(t, "N_ATOMS", N_ATOMS);
        slots[i] = TruncateChecked<int32_t>(v, t);
      }
      break;
    }
    case TYPE_ATOM: {
      Word symbol;
      if (!words.Next(symbol)) {
        Fatal(kStatusNotANumber, Head(r, line) + "has no value: the file ends where the element symbol belongs "
                                                 "(Atom As, or Atom As 33 74.922 285)\n");
      }
      const AtomValues given = ReadAtomValues(r);
      const Species s = SpeciesOf(r, symbol.text, given);
      std::get<List<Species>*>(t.target)->Add(s);
      break;
    }
    case TYPE_SITE: {
      const int atom = NextWhole(r, "the species number");
      const int type = NextWhole(r, "the lattice type");
      Vector p;
      p.x = NextNumber(r, "the position x y z");
      p.y = NextNumber(r, "the position x y z");
      p.z = NextNumber(r, "the position x y z");
      const double energy = NextNumber(r, "the displacement energy in eV");
      std::get<List<CrystalSite>*>(t.target)->Add(CrystalSite(p, atom, atom, 1.0, type, energy, energy));
      break;
    }
    case TYPE_SITE_FULL: {
      const int atom1 = NextWhole(r, "the first species number");
      const int atom2 = NextWhole(r, "the second species number");
      const double fraction = NextNumber(r, "the fraction of the first species");
      const int type = NextWhole(r, "the lattice type");
      Vector p;
      p.x = NextNumber(r, "the position x y z");
      p.y = NextNumber(r, "the position x y z");
      p.z = NextNumber(r, "the position x y z");
      const double energy1 = NextNumber(r, "the displacement energy of the first species in eV");
      const double energy2 = NextNumber(r, "the displacement energy of the second species in eV");
      std::get<List<CrystalSite>*>(t.target)->Add(CrystalSite(p, atom1, atom2, fraction, type, energy1, energy2));
      break;
    }
    case TYPE_PAIR_TABLE: {
      const int z1 = NextWhole(r, "the atomic number Z1");
      const int z2 = NextWhole(r, "the atomic number Z2");
      const int value = NextWhole(r, "the potential number");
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
