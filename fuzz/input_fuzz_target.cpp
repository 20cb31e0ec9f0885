// Fuzz target of the input stage: one input file read, checked and prepared as
// the master prepares it before it starts its workers (keywords, defaults,
// value checks, dose splitting, the parameter report, the crystal frame, the
// layers without tables, the start of every simulation). A refusal ends the
// input with its message and status as in a run; here it unwinds back to the
// target instead of ending the process. A consistency condition (status 303),
// a crash or a sanitizer report is a finding: the input is kept.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/atom.h"
#include "core/check.h"
#include "input/implant_record.h"
#include "input/input.h"
#include "simulation/simulation.h"
#include "target/damage_profile.h"
#include "target/layer_record.h"

namespace {

// A folder of its own, the current one while an input is prepared: the reader
// writes the output folder and the report there. The fuzzer's own files
// (corpus, findings) stay relative to the folder it was started in.
std::string gWorkFolder;
std::string gStartFolder;

class InWorkFolder {
 public:
  InWorkFolder() { Enter(gWorkFolder); }
  ~InWorkFolder() { Enter(gStartFolder); }

 private:
  static void Enter(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) {
      std::perror(dir.c_str());
      std::abort();
    }
  }
};

// Thrown by the end handler: the status a run would have ended with.
struct InputEnded {
  int status;
};

void EndInput(int status) { throw InputEnded{status}; }

// The standard error stream as it was at the start: fuzzers silence the
// process's own streams, findings must still be seen.
int gFindingStream = 2;

// Name of the input inside the work folder; the output folder is "D" + it.
constexpr const char* kInputName = "fuzz.in";

void ResetProcessState() {
  using namespace morvex;
  gInterrupted = 0;
}

void Say(const void* text, size_t size) {
  ssize_t ignored = write(gFindingStream, text, size);
  (void)ignored;
}

[[noreturn]] void Finding(const char* what, const uint8_t* data, size_t size) {
  char head[200];
  const int n = std::snprintf(head, sizeof head, "\n# fuzz finding: %s; the input (%zu bytes) between the lines:\n----\n",
                              what, size);
  Say(head, static_cast<size_t>(n));
  Say(data, size);
  Say("\n----\n", 6);
  // The fuzzer keeps the input in the folder it was started in.
  if (chdir(gStartFolder.c_str()) != 0) std::perror(gStartFolder.c_str());
  std::abort();
}

// After a run's preparation the layers must be usable crystals.
void CheckPrepared(const morvex::Simulation& sim, const uint8_t* data, size_t size) {
  for (const morvex::Crystal& c : sim.model.crystals) {
    if (!(std::isfinite(c.CellVolume) && c.CellVolume > 0.0 && std::isfinite(c.AtomicDensity)))
      Finding("a layer's cell has no finite positive volume", data, size);
  }
}

}  // namespace

// Status of the last input: 0 when it was prepared, else the status of its refusal.
int gFuzzLastStatus = 0;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  char templ[] = "/tmp/morvex-fuzz-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (dir == nullptr) {
    std::perror("morvex fuzz: work folder");
    std::exit(1);
  }
  gWorkFolder = dir;
  gStartFolder = std::filesystem::current_path().string();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gWorkFolder, ignored);
  });
  // The tables folders are never reached without tables; keep them here all the same.
  setenv("TABLES3DDIR", "./", 1);
  setenv("EDTDIR", "./", 1);
  morvex::SetEndHandler(EndInput);
  gFindingStream = dup(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvex;
  InWorkFolder here;
  {
    std::ofstream out(kInputName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResetProcessState();
  auto sim = std::make_unique<Simulation>();
  std::string name = kInputName, program = "morvex";
  char* argv[] = {program.data(), name.data(), nullptr};
  gFuzzLastStatus = 0;
  try {
    sim->SetDefaults();
    sim->ReadInput(2, argv);
    sim->Setup({});
    int k = 0;
    for (const ImplantRecord& entry : sim->simulations) sim->BeginSimulation(entry, k++);
    CheckPrepared(*sim, data, size);
  } catch (const InputEnded& e) {
    gFuzzLastStatus = e.status;
    if (e.status == kConsistencyStatus) Finding("a consistency condition failed (status 303)", data, size);
  }
  return 0;
}
