/*
 * Turns a parsed GRID into numbered cases and writes the input of each case from the base input.
 * ExpandCases forms every combination of the axes' values, and Folder names a case from its number
 * and its labelled values. CaseInput copies the base line by line and drops the lines whose
 * keyword the case replaces. It moves the oxide boundary in place, then appends the case's values
 * with FreshTarget and the HSTFile[ name. A base that cannot take a case raises SweepError with a
 * hint for the user.
 */
#include "farm/sweep_cases.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace morvex {

namespace {

// Each axis gets its unit or prefix so a folder name tells the values apart, e.g. energy "10"
// becomes "10keV" and oxide "5" becomes "ox5nm"; the return after the switch covers a value
// outside the listed enumerators.
std::string Label(const CaseSetting& s) {
  switch (s.axis) {
    case Axis::kSpecies: return s.value;
    case Axis::kEnergy: return s.value + "keV";
    case Axis::kTilt: return "tilt" + s.value;
    case Axis::kTwist: return "twist" + s.value;
    case Axis::kDose: return s.value + "cm2";
    case Axis::kOxide: return "ox" + s.value + "nm";
    case Axis::kTemperature: return s.value + "K";
  }
  return s.value;
}

// A folder name takes no path separators, spaces or shell characters.
std::string Sanitised(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Anything else, such as '/', a space or '*', becomes '_', so "a/b" gives "a_b" while "1e15"
    // and "2.5" stay as written.
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    out += kept ? c : '_';
  }
  return out;
}

// A blank line gives an empty word, which matches no dropped keyword and no test below.
std::string FirstWord(const std::string& line) {
  std::istringstream words(line);
  std::string w;
  words >> w;
  return w;
}

// With %.12g there are no trailing zeros: 5 nm times 10 gives "50", and 0.5 keV times 1000 gives
// "500".
std::string Number(double x) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.12g", x);
  return text;
}

// The Atom symbols of the base, in order: species numbers from 1.
std::vector<std::string> AtomSymbols(const std::string& baseText) {
  // Only lines whose first word is "Atom" and that have a second word count; a symbol's position
  // in this list plus one is its species number.
  std::vector<std::string> symbols;
  std::istringstream lines(baseText);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword, symbol;
    if ((words >> keyword >> symbol) && keyword == "Atom") symbols.push_back(symbol);
  }
  return symbols;
}

// "Projectiles i j k 0" for a formula of the base's symbols (BF2: B, F, F).
std::string ProjectilesLine(const std::string& formula, const std::vector<std::string>& symbols,
                            const std::string& baseName) {
  // Trace of "BF2" with symbols {B, F}: "B" has no digits, so count 1 and index 1; "F" is followed
  // by "2", so count 2 and index 2. The result is "Projectiles 1 2 2 0". Each step assumes an
  // uppercase letter at i, which IsFormula checked when the GRID was read.
  std::string line = "Projectiles";
  size_t i = 0;
  while (i < formula.size()) {
    size_t end = i + 1;
    while (end < formula.size() && std::islower(static_cast<unsigned char>(formula[end]))) ++end;
    const std::string symbol = formula.substr(i, end - i);
    size_t digits = end;
    while (digits < formula.size() && std::isdigit(static_cast<unsigned char>(formula[digits]))) ++digits;
    // A written count of 0 (as in "B0") appends nothing for that symbol.
    const int count = digits > end ? std::atoi(formula.substr(end, digits - end).c_str()) : 1;
    int index = 0;
    // When a symbol appears in several Atom lines, the last one sets the index.
    for (size_t k = 0; k < symbols.size(); ++k)
      if (symbols[k] == symbol) index = static_cast<int>(k) + 1;
    if (index == 0)
      throw SweepError("species " + formula + ": " + baseName + " has no \"Atom " + symbol +
                       " ...\" line; add the atom to the base input or take the species out of the GRID");
    for (int n = 0; n < count; ++n) line += " " + std::to_string(index);
    i = digits;
  }
  return line + " 0";
}

}  // namespace

// Number 7 with settings B and 10 keV gives "007" + "_B_10keV", i.e. "007_B_10keV"; %03d pads to
// three digits, and numbers above 999 simply grow longer.
std::string SweepCase::Folder() const {
  char number3[16];
  std::snprintf(number3, sizeof(number3), "%03d", number);
  std::string label;
  for (const CaseSetting& s : settings) label += "_" + Label(s);
  return number3 + Sanitised(label);
}

// Returns the first setting for the axis; each case has at most one, since each GRID key is
// accepted once.
std::string SweepCase::Value(Axis axis) const {
  for (const CaseSetting& s : settings)
    if (s.axis == axis) return s.value;
  return "";
}

std::vector<SweepCase> ExpandCases(const SweepGrid& grid) {
  // Starts from one empty case, so a GRID with no axes yields exactly one case that only takes the
  // base's values.
  std::vector<SweepCase> cases(1);
  // Each axis multiplies the count: species {B, As} and energy {1, 10, 100} give 6 cases, B×1,
  // B×10, B×100, As×1 and so on, so the earlier axis varies slowest.
  for (const AxisValues& axis : grid.axes) {
    std::vector<SweepCase> next;
    for (const SweepCase& c : cases)
      for (const std::string& v : axis.values) {
        SweepCase grown = c;
        grown.settings.push_back({axis.axis, v});
        next.push_back(grown);
      }
    cases = next;
  }
  for (size_t i = 0; i < cases.size(); ++i) cases[i].number = static_cast<int>(i) + 1;
  return cases;
}

std::string CaseInput(const CaseInputRequest& r) {
  const SweepCase& c = r.sweepCase;
  const std::string oxide = c.Value(Axis::kOxide);
  // Keywords the case sets: the base's lines of them go.
  std::vector<std::string> dropped = {"FreshTarget", "HSTFile["};
  if (r.ions > 0) dropped.push_back("NumberOfImplants");
  const struct {
    Axis axis;
    const char* keyword;
  } kKeywords[] = {{Axis::kSpecies, "Projectiles"}, {Axis::kEnergy, "ENERGY"}, {Axis::kTilt, "Tha"},
                   {Axis::kTwist, "Phi"},           {Axis::kDose, "Dose"},     {Axis::kTemperature, "Temperature"}};
  // Oxide is not listed here because it rewrites XMax and XMin in place instead of appending a
  // keyword.
  for (const auto& k : kKeywords)
    if (!c.Value(k.axis).empty()) dropped.push_back(k.keyword);

  std::string out, line;
  std::istringstream lines(r.baseText);
  // The NextLayer line raises the count before the tests below, so an XMin after it is seen in
  // layer 2.
  int layer = 1;
  bool oxideEnd = false, siliconStart = false;
  // The GRID gives the oxide in nm, and the base's XMax/XMin take ten times that number: 5 becomes
  // "50".
  const std::string oxideA = oxide.empty() ? "" : Number(std::strtod(oxide.c_str(), nullptr) * 10.0);
  while (std::getline(lines, line)) {
    const std::string word = FirstWord(line);
    if (word == "NextSimulation")
      throw SweepError(r.baseName + " holds several simulations (NextSimulation); a case is one implant: keep one "
                       "simulation in the base and put the values that change into the GRID");
    if (word == "NextLayer") ++layer;
    bool drop = false;
    for (const std::string& d : dropped) drop = drop || word == d;
    if (drop) continue;
    // Both boundaries get the same value, so layer 1 ends exactly where layer 2 begins; every
    // matching line in those layers is rewritten.
    if (!oxide.empty() && layer == 1 && word == "XMax") {
      out += "XMax " + oxideA + "\n";
      oxideEnd = true;
    } else if (!oxide.empty() && layer == 2 && word == "XMin") {
      out += "XMin " + oxideA + "\n";
      siliconStart = true;
    } else {
      out += line + "\n";
    }
  }
  // Both boundaries must have been found, or the resized oxide would overlap or leave a gap.
  if (!oxide.empty() && !(oxideEnd && siliconStart))
    throw SweepError(r.baseName + " has no screen oxide to resize: oxide_nm needs layer 1 (the oxide) with an XMax "
                     "line and layer 2 after NextLayer with an XMin line; add them or take oxide_nm out of the GRID");

  out += "\n# The case's values (morvex-table)\n";
  const std::string species = c.Value(Axis::kSpecies);
  if (!species.empty()) out += ProjectilesLine(species, AtomSymbols(r.baseText), r.baseName) + "\n";
  const std::string energy = c.Value(Axis::kEnergy);
  // keV times 1000, e.g. "10" gives "ENERGY 10000"; the other values are copied as written in the
  // GRID.
  if (!energy.empty()) out += "ENERGY " + Number(std::strtod(energy.c_str(), nullptr) * 1000.0) + "\n";
  if (!c.Value(Axis::kTilt).empty()) out += "Tha " + c.Value(Axis::kTilt) + "\n";
  if (!c.Value(Axis::kTwist).empty()) out += "Phi " + c.Value(Axis::kTwist) + "\n";
  if (!c.Value(Axis::kDose).empty()) out += "Dose " + c.Value(Axis::kDose) + "\n";
  if (!c.Value(Axis::kTemperature).empty()) out += "Temperature " + c.Value(Axis::kTemperature) + "\n";
  if (r.ions > 0) out += "NumberOfImplants " + std::to_string(r.ions) + "\n";
  out += "FreshTarget On\n";
  out += std::string("HSTFile[ ") + kCaseOutputName + " ]\n";
  return out;
}

}  // namespace morvex
