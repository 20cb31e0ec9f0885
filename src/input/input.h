// The input file reader: keywords are registered with their value kind and
// target, then the file is scanned once and every value stored in place. The
// same keyword list writes the parameter report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"
#include "input/token.h"
#include "input/words.h"
#include "target/layer_record.h"

namespace morvex {

// What a run reads at most: an input is a page of keywords, and a file beyond
// these is a mistake (a device, a data file) that would only exhaust memory
// or keep the master busy in its set-up.
constexpr std::size_t kMaxInputBytes = 16u << 20;
constexpr int kMaxSimulations = 1000;

// The real lists have one slot per layer (kMaxLayers) and the integer lists
// one per species.
constexpr int N_ATOMS = 10;

class Input {
 public:
  explicit Input(const std::string& fileName) : fileName_(fileName) {}

  // Appending a keyword, by the kind of its value; names are unique and at
  // most 24 characters. `range` bounds every number the keyword reads.
  void RegisterInt(const char* name, int& target, const ValueRange& range = {}) { Add(name, TYPE_INT, &target, range); }
  void RegisterLong(const char* name, long& target, const ValueRange& range = {}) {
    Add(name, TYPE_LONG, &target, range);
  }
  void RegisterReal(const char* name, double& target, const ValueRange& range = {}) {
    Add(name, TYPE_REAL, &target, range);
  }
  void RegisterVector(const char* name, Vector& target, const ValueRange& range = {}) {
    Add(name, TYPE_VECTOR, &target, range);
  }
  void RegisterSwitch(const char* name, int& target, const SwitchReport& report = {}) {
    Add(name, TYPE_SWITCH, &target, {});
    keywords_.Last().reportOnlyWhenOn = report.reportOnlyWhenOn;
    keywords_.Last().reportOnlyWhenOff = report.reportOnlyWhenOff;
  }
  // Words up to "]" into the buffer (terminating zero included).
  template <std::size_t N>
  void RegisterText(const char* name, char (&target)[N]) {
    Add(name, TYPE_TEXT, &target[0], {});
    keywords_.Last().size = N;
  }
  // Up to kMaxLayers values into the first slots: the slots after the last
  // one repeat it, or with zeroAfterLast become 0.0. The closing 0.0 is not
  // bound by `range`.
  template <std::size_t N>
  void RegisterRealList(const char* name, double (&target)[N], bool zeroAfterLast, const ValueRange& range = {}) {
    static_assert(N >= kMaxLayers, "a real list has kMaxLayers slots");
    Add(name, zeroAfterLast ? TYPE_REAL_LIST_ZERO : TYPE_REAL_LIST, &target[0], range);
  }
  void RegisterIntList(const char* name, int (&target)[N_ATOMS]) { Add(name, TYPE_INT_LIST, &target[0], {}); }
  void RegisterAtoms(const char* name, List<Species>& target) { Add(name, TYPE_ATOM, &target, {}); }
  // Pure sites (one atom) or shared sites (two atoms and a fraction).
  void RegisterSites(const char* name, List<CrystalSite>& target, bool shared) {
    Add(name, shared ? TYPE_SITE_FULL : TYPE_SITE, &target, {});
  }
  void RegisterPairTable(const char* name, PairTable& target) { Add(name, TYPE_PAIR_TABLE, &target, {}); }
  // Appends the record to the list, then resets it.
  void RegisterNextLayer(const char* name, List<LayerRecord>& list, LayerRecord& record) {
    Add(name, TYPE_NEXT_LAYER, LayerTarget{&list, &record}, {});
  }
  // Appends a copy of the record, which keeps its values.
  void RegisterNextSimulation(const char* name, List<ImplantRecord>& list, ImplantRecord& record) {
    Add(name, TYPE_NEXT_SIMULATION, SimulationTarget{&list, &record}, {});
  }

  // Reads the whole file; returns the number of keyword occurrences recognised.
  // Ends the process on a syntax error of the file, on a value that is not
  // what its keyword reads, and on a word that resembles a keyword and is
  // followed by a value; other resembling words are reported and skipped.
  int ReadParameters();
  // Writes every keyword with its current value to the file, then the words
  // that resembled keywords; -1, with errno set when the system gave a
  // reason, when it cannot be written.
  int WriteParameters();

  // The line where the file last gave the keyword `name`; 0 when it did not.
  int LineOf(const char* name) const;

  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  const std::string& FileName() const { return fileName_; }
  List<Token>& Keywords() { return keywords_; }

  // A word of the file skipped as free text that resembles a keyword.
  struct NearMiss {
    int line = 0;
    std::string word;
    std::string keyword;
  };
  const std::vector<NearMiss>& NearMisses() const { return nearMisses_; }

 private:
  void Add(const char* name, TokenType type, KeywordTarget target, const ValueRange& range);
  void ReadValue(WordReader& words, const Token& t, int line);
  // `keywordPlace`: the word begins its line or follows a keyword's value.
  void CheckFreeWord(WordReader& words, const Word& w, bool keywordPlace);

  List<Token> keywords_;
  std::string fileName_;
  std::vector<NearMiss> nearMisses_;
};

}  // namespace morvex
