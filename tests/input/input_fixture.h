// Shared by the input tests: read a text through the program's keyword table,
// with the process-wide lists emptied first.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/atom.h"
#include "input/implant_record.h"
#include "input/input.h"
#include "simulation/keywords.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "target/layer_record.h"

namespace morvex::test {

struct Parsed {
  std::unique_ptr<Simulation> sim = std::make_unique<Simulation>();
  ImplantRecord implant;  // the record as the reading left it
  int count = 0;          // keyword occurrences recognised
};

// Registers every keyword and runs the reader alone on `text`.
inline std::unique_ptr<Parsed> Parse(const std::string& text) {
  TempDir dir;
  dir.Write("t.in", text);
  auto p = std::make_unique<Parsed>();
  p->sim->SetDefaults();
  Input in(dir.File("t.in"));
  RegisterKeywords(in, *p->sim, p->implant);
  p->count = in.ReadParameters();
  return p;
}

// Runs the whole input stage on `text`, saved as `name` inside `dir`, with `dir`
// as the current folder (the output folder is made there).
inline std::unique_ptr<Simulation> ReadInputIn(const TempDir& dir, const std::string& text,
                                               const std::string& name = "t.in") {
  std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
  dir.Write(name, text);
  auto sim = std::make_unique<Simulation>();
  sim->SetDefaults();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  std::string arg0 = "morvex", arg1 = name;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  sim->ReadInput(2, argv);
  std::filesystem::current_path(previous);
  return sim;
}

}  // namespace morvex::test
