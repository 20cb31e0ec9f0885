// Whole runs with fixed seeds against their stored results: a crystalline, an
// amorphous-layer, a multilayer and a dose-split input, one worker each. Any
// change of a file, a format or the order of random draws shows here. The
// stored results change only through tools/update-regression.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace morvex {
namespace {

using test::CommandResult;
using test::ReadFile;
using test::RunCommand;
using test::TempDir;

namespace fs = std::filesystem;

std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  std::string token;
  while (in >> token) tokens.push_back(token);
  return tokens;
}

bool IsNumber(const std::string& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0';
}

// Numbers agree to a relative 1e-9 (room for another libm's last digit, none
// for a change of physics); every other word and the layout agree exactly.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";  // binary maps too
  const std::vector<std::string> e = Tokens(expected), a = Tokens(actual);
  if (std::count(expected.begin(), expected.end(), '\n') != std::count(actual.begin(), actual.end(), '\n')) {
    return "the number of lines differs";
  }
  if (e.size() != a.size()) return "the number of words differs";
  for (size_t i = 0; i < e.size(); ++i) {
    double x = 0, y = 0;
    const bool same = IsNumber(e[i], x) && IsNumber(a[i], y)
                          ? std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y))
                          : e[i] == a[i];
    if (!same) return "word " + std::to_string(i) + ": expected " + e[i] + ", got " + a[i];
  }
  return "";
}

class Regression : public testing::TestWithParam<const char*> {};

TEST_P(Regression, OutputFilesMatchTheStoredResults) {
  const fs::path caseDir = fs::path(MORVEX_SOURCE_DIR) / "tests/regression" / GetParam();
  const fs::path expected = caseDir / "expected";
  const std::string tables = (fs::path(MORVEX_BINARY).parent_path() / "regression-tables").string();
  TempDir out;
  const CommandResult r =
      RunCommand("'" + (fs::path(MORVEX_SOURCE_DIR) / "tests/regression/run_case.sh").string() + "' '" +
                     MORVEX_BINARY + "' '" + caseDir.string() + "' '" + tables + "' '" + out.Path() + "'",
                 out.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(FileNames(out.Path()), FileNames(expected)) << "files written differ from the stored ones";
  for (const std::string& name : FileNames(expected)) {
    EXPECT_EQ(FirstDifference(ReadFile((expected / name).string()), ReadFile(out.File(name))), "")
        << GetParam() << "/" << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Regression,
                         testing::Values("crystal", "amorphous_layer", "multilayer", "dose_split"));

}  // namespace
}  // namespace morvex
