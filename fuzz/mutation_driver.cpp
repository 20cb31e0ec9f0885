// A mutation loop that drives the fuzz target where libFuzzer is not linked
// (a GCC build): seeds are mutated with the keywords of the input and values
// at the edges of every range, deterministically from a seed. It takes the
// options of libFuzzer that the test suite uses:
//   fuzz_input -runs=N -seed=S -max_total_time=SECONDS -seed_inputs=a.in,b.in
//   fuzz_input FILE...      runs each file once (a finding kept by a longer run)
// It prints the number of cases and the statuses they ended with. A finding
// ends the process with its report, and the input is left in fuzz_input.last.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/implant_record.h"
#include "input/input.h"
#include "simulation/keywords.h"
#include "simulation/simulation.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern int gFuzzLastStatus;

namespace {

// Values at the edges of the ranges of the keywords and of the number reader.
const char* const kEdgeValues[] = {
    "0", "-0", "1", "-1", "0.5", "2", "7", "10", "11", "99", "100", "102", "103", "180", "-90", "90", "360",
    "1e-300", "1e300", "-1e300", "1e-46", "1e39", "1e400", "2147483647", "2147483648", "-2147483649",
    "4294967295", "9223372036854775808", "1e9", "1e10", "1e16", "8254041.852", "0.0", "nan", "inf", "-inf",
    "On", "Off", "]", "[", "x", "1,5", "0x10", ".", "e5", "+", "-",
};

std::vector<std::string> KeywordNames() {
  morvex::Simulation sim;
  morvex::ImplantRecord implant;
  morvex::Input in("unused");
  morvex::RegisterKeywords(in, sim, implant);
  std::vector<std::string> names;
  for (const morvex::Token& t : in.Keywords()) names.push_back(t.name);
  return names;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> Split(const std::string& list, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream is(list);
  while (std::getline(is, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Word boundaries of a text: [begin, end) of each run of non-blank characters.
std::vector<std::pair<size_t, size_t>> Words(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.emplace_back(start, i);
  }
  return words;
}

class Mutator {
 public:
  Mutator(unsigned seed, std::vector<std::string> seeds, std::vector<std::string> keywords)
      : random_(seed), seeds_(std::move(seeds)), keywords_(std::move(keywords)) {}

  std::string Next() {
    std::string text = seeds_[Pick(seeds_.size())];
    const int steps = 1 + static_cast<int>(Pick(4));
    for (int s = 0; s < steps; ++s) Mutate(text);
    return text;
  }

 private:
  size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::string Value() {
    if (Pick(3) == 0) {
      // A number of any magnitude and sign.
      char v[40];
      std::snprintf(v, sizeof v, "%s%.3ge%d", Pick(2) ? "-" : "", std::uniform_real_distribution<double>(0, 10)(random_),
                    static_cast<int>(Pick(80)) - 40);
      return v;
    }
    return kEdgeValues[Pick(std::size(kEdgeValues))];
  }

  void Mutate(std::string& text) {
    const auto words = Words(text);
    const size_t choice = Pick(8);
    if (words.empty() || choice == 0) {  // a keyword with a few values
      std::string insert = " " + keywords_[Pick(keywords_.size())];
      for (size_t v = Pick(10); v > 0; --v) insert += " " + Value();
      text.insert(words.empty() ? text.size() : words[Pick(words.size())].first, insert + " ");
      return;
    }
    const auto [begin, end] = words[Pick(words.size())];
    switch (choice) {
      case 1: case 2: text.replace(begin, end - begin, Value()); break;  // a value at an edge
      case 3: text.erase(begin, end - begin); break;
      case 4: text.replace(begin, end - begin, keywords_[Pick(keywords_.size())]); break;
      case 5: {  // a line of another seed
        const auto lines = Split(seeds_[Pick(seeds_.size())], '\n');
        if (!lines.empty()) text.insert(begin, lines[Pick(lines.size())] + "\n");
        break;
      }
      case 6: text[begin + Pick(end - begin)] = static_cast<char>(Pick(256)); break;
      default: text.resize(begin + Pick(text.size() - begin + 1)); break;
    }
  }

  std::mt19937 random_;
  std::vector<std::string> seeds_;
  std::vector<std::string> keywords_;
};

struct Options {
  long runs = 1000;
  unsigned seed = 1;
  double maxSeconds = 0.0;
  std::vector<std::string> seeds;
  std::vector<std::string> files;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) { return a.substr(std::strlen(name)); };
    if (a.rfind("-runs=", 0) == 0) o.runs = std::atol(value("-runs=").c_str());
    else if (a.rfind("-seed=", 0) == 0) o.seed = static_cast<unsigned>(std::atol(value("-seed=").c_str()));
    else if (a.rfind("-max_total_time=", 0) == 0) o.maxSeconds = std::atof(value("-max_total_time=").c_str());
    else if (a.rfind("-seed_inputs=", 0) == 0) o.seeds = Split(value("-seed_inputs="), ',');
    else if (a[0] == '-') std::fprintf(stderr, "# fuzz_input: option %s ignored by this driver\n", a.c_str());
    else o.files.push_back(a);
  }
  return o;
}

// Each case is written here before it runs; the file is removed at a normal
// end, so that after a crash or a sanitizer report it holds the input that did it.
constexpr const char* kLastCase = "fuzz_input.last";

void KeepCase(const std::string& text) {
  std::ofstream(kLastCase, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  std::vector<std::string> seeds;
  for (const std::string& path : o.seeds.empty() ? o.files : o.seeds) seeds.push_back(ReadWhole(path));
  if (seeds.empty()) seeds.push_back("");
  const std::vector<std::string> keywords = KeywordNames();
  LLVMFuzzerInitialize(&argc, &argv);

  // The target's own messages (every refusal, every report) go nowhere; the
  // standard error stream itself stays, for the sanitizers and for ours.
  std::FILE* out = fdopen(dup(2), "w");
  dup2(open("/dev/null", O_WRONLY), 1);
  stderr = std::fopen("/dev/null", "w");
  static std::ofstream nowhere("/dev/null");
  std::cerr.rdbuf(nowhere.rdbuf());
  std::clog.rdbuf(nowhere.rdbuf());

  std::map<int, long> statuses;
  long cases = 0;
  auto run = [&](const std::string& text) {
    KeepCase(text);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ++statuses[gFuzzLastStatus];
    ++cases;
  };
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& s : seeds) run(s);
  if (o.seeds.empty() && !o.files.empty()) {
    std::fprintf(out, "# fuzz_input: ran %ld inputs\n", cases);
  } else {
    Mutator mutator(o.seed, seeds, keywords);
    while (cases < o.runs) {
      if (o.maxSeconds > 0.0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > o.maxSeconds)
        break;
      run(mutator.Next());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(out, "# fuzz_input: %ld cases in %.1f s (seed %u), no finding; ended with status:", cases, seconds,
               o.seed);
  for (const auto& [status, n] : statuses) std::fprintf(out, " %d x%ld", status, n);
  std::fprintf(out, "\n");
  std::fclose(out);
  std::remove(kLastCase);
  return 0;
}
