/*
 * Reads a GRID text of "key: values" lines into a SweepGrid: the base input name, an optional ion
 * count and one AxisValues per axis key. Every value is checked against kRules so bad input stops
 * before any case runs. Text after '#' is ignored, and each problem throws SweepError naming the
 * file, the line and a fix. At the end the axes are sorted by Axis order, so the order of cases
 * does not depend on the order of lines.
 */
#include "farm/sweep_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace morvex {

namespace {

// The range low to high is inclusive unless aboveLow is set; for species it is not used, as
// formulas go through IsFormula.
struct AxisRule {
  Axis axis;
  const char* key;
  double low, high;  // a number outside is refused
  bool aboveLow;     // the low end itself is refused
  const char* meaning;
};

// The ranges the input keywords accept, so a bad value stops before any case runs.
constexpr AxisRule kRules[] = {
    {Axis::kSpecies, "species", 0, 0, false, "ion formulas of the base's Atom symbols (B, As, BF2)"},
    {Axis::kEnergy, "energy_keV", 0.1, 8000, false, "ion energies in keV, 0.1 to 8000"},
    {Axis::kTilt, "tilt_deg", -90, 90, false, "tilts in degrees, -90 to 90"},
    {Axis::kTwist, "twist_deg", -360, 360, false, "twists in degrees, -360 to 360"},
    {Axis::kDose, "dose_cm2", 0, 1e20, true, "doses in ions/cm^2, above 0 up to 1e20"},
    {Axis::kOxide, "oxide_nm", 0, 1e7, true, "screen-oxide thicknesses in nm, above 0"},
    {Axis::kTemperature, "temperature_K", 0, 2000, true, "temperatures in K, above 0 up to 2000"},
};

// Null for "base", "ions" and unknown keys; the caller handles the first two before asking.
const AxisRule* RuleOf(const std::string& key) {
  for (const AxisRule& r : kRules)
    if (key == r.key) return &r;
  return nullptr;
}

std::string KnownKeys() {
  std::string keys = "base, ions";
  for (const AxisRule& r : kRules) keys += std::string(", ") + r.key;
  return keys;
}

// The whole word must parse: "1e15" passes, "10keV" fails because end stops at 'k', and inf or nan
// fail the isfinite test.
bool IsNumber(const std::string& word, double& value) {
  const char* begin = word.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && *end == '\0' && std::isfinite(value);
}

// An ion formula: element symbols, each with an optional count (BF2, B, As).
bool IsFormula(const std::string& word) {
  // Each symbol must start with an uppercase letter: "BF2" reads as B then F2, and "Bf" reads as
  // one symbol. A lowercase start such as "b" is refused.
  size_t i = 0;
  if (word.empty()) return false;
  while (i < word.size()) {
    if (!std::isupper(static_cast<unsigned char>(word[i]))) return false;
    ++i;
    while (i < word.size() && std::islower(static_cast<unsigned char>(word[i]))) ++i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
  }
  return true;
}

}  // namespace

const char* AxisKey(Axis axis) {
  for (const AxisRule& r : kRules)
    if (r.axis == axis) return r.key;
  return "";
}

SweepGrid ParseSweepGrid(const std::string& text, const std::string& name) {
  SweepGrid grid;
  std::vector<std::string> seen;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Uses the current 1-based line number, which counts blank and comment lines too.
  auto fail = [&](const std::string& problem, const std::string& fix) {
    throw SweepError(name + " line " + std::to_string(number) + ": " + problem + "; " + fix);
  };
  while (std::getline(lines, line)) {
    ++number;
    // A '#' anywhere starts a comment, even inside a value.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    // The colon is searched in the stripped line, so "key : v" works because the key is taken from
    // the words before it.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      fail("\"" + first + "\" has no ':'", "write \"key: values\", the keys being " + KnownKeys());
    std::istringstream keyWords(line.substr(0, colon));
    std::string key, extra;
    keyWords >> key;
    if (key.empty() || (keyWords >> extra))
      fail("the key before ':' must be one word", "write \"key: values\", the keys being " + KnownKeys());
    // seen holds the keys of lines already accepted, so base and ions are refused twice as well.
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      fail("key \"" + key + "\" given twice", "put all its values on one line");
    std::vector<std::string> values;
    std::istringstream rest(line.substr(colon + 1));
    for (std::string v; rest >> v;) values.push_back(v);
    if (values.empty()) fail("key \"" + key + "\" has no value", "write at least one value after ':'");

    if (key == "base") {
      if (values.size() != 1) fail("base names one file", "write \"base: FILE\" with a file name without spaces");
      grid.base = values[0];
    } else if (key == "ions") {
      double n = 0;
      // Any whole number from 1 to 2e9 is taken, so "1e3" gives 1000 while "10.5" and "0" are
      // refused.
      if (values.size() != 1 || !IsNumber(values[0], n) || n < 1 || n > 2e9 || n != std::floor(n))
        fail("ions takes one whole number of ions per case", "write for example \"ions: 1000\"");
      grid.ions = static_cast<long>(n);
    } else if (const AxisRule* rule = RuleOf(key)) {
      for (const std::string& v : values) {
        // The comparison is textual, so "10 10" is refused but "10" and "10.0" both pass and run
        // the same energy twice.
        if (std::count(values.begin(), values.end(), v) > 1)
          fail(key + " value \"" + v + "\" listed twice", "list each value once: a case would run twice");
        if (rule->axis == Axis::kSpecies) {
          if (!IsFormula(v))
            fail("species \"" + v + "\" is no ion formula", std::string("write ") + rule->meaning);
          continue;
        }
        double x = 0;
        // Tilt -90 passes because low is inclusive; dose 0 fails through aboveLow, while 1e-3
        // passes.
        const bool inRange = IsNumber(v, x) && x >= rule->low && x <= rule->high && !(rule->aboveLow && x == rule->low);
        if (!inRange) fail(key + " value \"" + v + "\" is not allowed", std::string("write ") + rule->meaning);
      }
      grid.axes.push_back({rule->axis, values});
    } else {
      fail("unknown key \"" + key + "\"", "the keys are " + KnownKeys());
    }
    seen.push_back(key);
  }
  // Only base is required; ions and the axes may be left out.
  if (grid.base.empty()) {
    number = 0;
    throw SweepError(name + ": no base input; add a line \"base: FILE\" naming the input that holds the target and "
                            "the Atom lines");
  }
  // Each axis appears at most once since repeated keys are refused, so the sort has no ties.
  std::sort(grid.axes.begin(), grid.axes.end(),
            [](const AxisValues& a, const AxisValues& b) { return a.axis < b.axis; });
  return grid;
}

}  // namespace morvex
