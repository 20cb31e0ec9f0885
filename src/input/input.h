// The input file reader: keywords are registered with their value kind and
// target, then the file is scanned once and every value stored in place. The
// same keyword list writes the parameter report.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "core/atom.h"
#include "core/list.h"
#include "core/vector.h"
#include "input/token.h"
#include "target/layer_record.h"

namespace morvex {

// The real lists have one slot per layer (kMaxLayers) and the integer lists
// one per species.
constexpr int N_ATOMS = 10;

class Input {
 public:
  explicit Input(const std::string& fileName) : fileName_(fileName) {}

  // Appending a keyword, by the kind of its value; names are unique and at
  // most 24 characters.
  void RegisterInt(const char* name, int& target) { Add(name, TYPE_INT, &target); }
  void RegisterLong(const char* name, long& target) { Add(name, TYPE_LONG, &target); }
  void RegisterReal(const char* name, double& target) { Add(name, TYPE_REAL, &target); }
  void RegisterVector(const char* name, Vector& target) { Add(name, TYPE_VECTOR, &target); }
  void RegisterSwitch(const char* name, int& target) { Add(name, TYPE_SWITCH, &target); }
  // Words up to "]" into the buffer (terminating zero included).
  template <std::size_t N>
  void RegisterText(const char* name, char (&target)[N]) {
    Add(name, TYPE_TEXT, &target[0]);
    keywords_.Last().size = N;
  }
  // Up to kMaxLayers values into the first slots: the slots after the last
  // one repeat it, or with zeroAfterLast become 0.0.
  template <std::size_t N>
  void RegisterRealList(const char* name, double (&target)[N], bool zeroAfterLast) {
    static_assert(N >= kMaxLayers, "a real list has kMaxLayers slots");
    Add(name, zeroAfterLast ? TYPE_REAL_LIST_ZERO : TYPE_REAL_LIST, &target[0]);
  }
  void RegisterIntList(const char* name, int (&target)[N_ATOMS]) { Add(name, TYPE_INT_LIST, &target[0]); }
  void RegisterAtoms(const char* name, List<Species>& target) { Add(name, TYPE_ATOM, &target); }
  // Pure sites (one atom) or shared sites (two atoms and a fraction).
  void RegisterSites(const char* name, List<CrystalSite>& target, bool shared) {
    Add(name, shared ? TYPE_SITE_FULL : TYPE_SITE, &target);
  }
  void RegisterPairTable(const char* name, PairTable& target) { Add(name, TYPE_PAIR_TABLE, &target); }
  // Appends the record to the list, then resets it.
  void RegisterNextLayer(const char* name, List<LayerRecord>& list, LayerRecord& record) {
    Add(name, TYPE_NEXT_LAYER, LayerTarget{&list, &record});
  }
  // Appends a copy of the record, which keeps its values.
  void RegisterNextSimulation(const char* name, List<ImplantRecord>& list, ImplantRecord& record) {
    Add(name, TYPE_NEXT_SIMULATION, SimulationTarget{&list, &record});
  }

  // Reads the whole file; returns the number of keyword occurrences recognised.
  // Ends the process on a syntax error of the file.
  int ReadParameters();
  // Writes every keyword with its current value to the file; -1, with errno
  // set when the system gave a reason, when it cannot be written.
  int WriteParameters();

  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  const std::string& FileName() const { return fileName_; }
  List<Token>& Keywords() { return keywords_; }

 private:
  void Add(const char* name, TokenType type, KeywordTarget target);
  void ReadValue(std::istream& is, const Token& t);

  List<Token> keywords_;
  std::string fileName_;
};

}  // namespace morvex
