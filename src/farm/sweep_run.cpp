/*
 * Runs a whole sweep. It parses the GRID, reads the base input and builds every case's input
 * before any run. Then, for each case in order, it either keeps a case whose summary.json exists
 * or writes in.txt, copies "load" and forks the farm's program in the case folder. It reads each
 * summary, draws or copies the case's picture, and writes the tables once at the end. A signal
 * handler and the main loop share stopSignal and runningCase. The handler forwards a stop to the
 * running child, and the loop checks for a stop between steps, so a case cut short is never kept.
 */
#include "farm/sweep_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "core/json_value.h"
#include "farm/sweep_cases.h"
#include "farm/sweep_picture.h"
#include "farm/sweep_grid.h"
#include "farm/sweep_table.h"
#include "output/final_plot.h"
#include "output/output_folder.h"

// This is the process environment; each case gets a copy of it with the table folders rewritten.
extern char** environ;

namespace morvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaseInput = "in.txt";

// A stop asked of the sweep goes to the case running, and the sweep ends once
// that run has ended, so that a case stopped half way never looks finished.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t runningCase = 0;  // its process id, 0 between cases

// The handler only stores the signal and calls kill. If several signals come, the last one is
// stored.
void ForwardStop(int signal) {
  stopSignal = signal;
  if (runningCase > 0) kill(runningCase, signal);
}

// No SA_RESTART is set, so a signal makes waitpid fail with EINTR. RunCase retries in that case.
void CatchStops() {
  struct sigaction action {};
  action.sa_handler = ForwardStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A stop is turned into an exception only at these checkpoints, never inside the handler.
void StopIfAsked(const std::string& state) {
  if (stopSignal != 0)
    throw SweepError("stopped by signal " + std::to_string(stopSignal) + " " + state +
                     "; run morvex-table again to go on: the finished cases are kept");
}

std::string ReadWhole(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  // errno is read at once, right after the failed open, before any other call can change it.
  if (!in) throw SweepError("cannot read " + what + " " + path + " (" + std::strerror(errno) + "); check the name");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The environment of a case's run: the table folders made absolute, since the
// run works in the case's folder and not in the sweep's.
std::vector<std::string> CaseEnvironment(const std::string& folder) {
  // Any inherited EDTDIR and TABLES3DDIR entries are dropped and added back as absolute paths with
  // a trailing slash. An unset variable defaults to "Tables/". For example, with the sweep folder
  // /w, EDTDIR=Tables gives EDTDIR=/w/Tables/, and an absolute value only gains the slash.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("EDTDIR=", 0) != 0 && entry.rfind("TABLES3DDIR=", 0) != 0) env.push_back(entry);
  }
  for (const char* name : {"EDTDIR", "TABLES3DDIR"}) {
    const char* value = std::getenv(name);
    std::string dir = value != nullptr ? value : "Tables/";
    if (!dir.empty() && dir[0] != '/') dir = (fs::absolute(folder) / dir).lexically_normal().string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    env.push_back(std::string(name) + "=" + dir);
  }
  return env;
}

// Runs `program in.txt` in `dir`, its output into out.txt and err.txt there;
// returns its exit status, minus the signal when one ended it.
int RunCase(const std::string& program, const std::string& dir, const std::vector<std::string>& env) {
  // These pointers point into `env`'s strings, which the caller keeps alive for the whole loop.
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(kCaseInput), nullptr};
  const pid_t pid = fork();
  if (pid < 0)
    throw SweepError(std::string("cannot start a case (") + std::strerror(errno) + "); free processes and run again");
  // The child only changes folder, redirects its output and execs. Any failure exits with 127,
  // which the parent then reports as a failed case with that status. Once stderr is redirected,
  // the exec error text goes to err.txt.
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(program.c_str(), argv, envp.data());
    std::fprintf(stderr, "# Error: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  // A signal that arrives before this assignment finds runningCase at 0 and only sets stopSignal,
  // so the check below forwards it.
  runningCase = pid;
  // A stop that came between the start and now reaches the case too.
  if (stopSignal != 0) kill(pid, stopSignal);
  int raw = 0;
  // The wait is retried when a signal interrupts it; the handler has already forwarded that signal
  // to the case.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  runningCase = 0;
  // For example, a case killed by SIGINT returns -2.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
}

// The depths (nm) where the case's layers after the first begin: its XMin lines above 0.
std::vector<double> Interfaces(const std::string& input) {
  std::vector<double> depths;
  std::istringstream lines(input);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword;
    double x = 0.0;
    // XMin is taken in Å and turned into nm: "XMin 500" gives 50. Lines with XMin 0, the first
    // layer, are left out, as are lines with any other keyword.
    if ((words >> keyword >> x) && keyword == "XMin" && x > 0.0) depths.push_back(x * 0.1);
  }
  return depths;
}

// The case's picture with the dual-Pearson fits, copied beside the table as
// png/<case>.png; the run's own picture when it cannot be drawn. Empty when neither exists.
std::string CasePicture(const fs::path& output, const std::string& input, const JsonValue& summary,
                        const fs::path& target) {
  const std::vector<JsonValue>& sims = summary["simulations"].Items();
  // With no simulation, no picture is drawn or copied.
  if (sims.empty()) return "";
  const JsonValue& sim = sims.back();
  const std::string image = std::string(kCaseOutputName) + "_dual_pearson.png";
  const std::string title = TitleOf({.ion = sim["ion"].Text(), .energyKeV = sim["energy_keV"].Number(),
                                     .tiltDegree = sim["tilt_deg"].Number(),
                                     .twistDegree = sim["twist_deg"].Number(), .dose = sim["dose_cm2"].Number()});
  std::string why;
  fs::path source = output / image;
  if (!DrawCasePicture({.outputFolder = output.string(), .title = title, .interfacesNm = Interfaces(input),
                        .image = image},
                       summary, &why)) {
    // The fallback is the run's own first picture. If that file does not exist either, the
    // function returns an empty string below.
    source = output / (std::string(kCaseOutputName) + "01.png");
    std::cerr << "# Warning: morvex-table, the picture with the dual-Pearson fit of " << output.string()
              << " was not drawn: " << why << "; the table links the run's own picture when there is one\n";
  }
  std::error_code ec;
  // Copy errors go to `ec` instead of throwing, and any failure returns an empty string.
  if (!fs::exists(source) || !fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) return "";
  return target.string();
}

std::string LastLines(const std::string& path, int count) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  // Printing starts `count` lines from the end, or at the first line when the file is shorter. For
  // example, 3 lines with count 5 are all printed.
  for (size_t i = lines.size() > static_cast<size_t>(count) ? lines.size() - count : 0; i < lines.size(); ++i)
    out += "  " + lines[i] + "\n";
  return out;
}

}  // namespace

void RunSweep(const SweepRequest& request) {
  const SweepGrid grid = ParseSweepGrid(ReadWhole(request.gridPath, "the GRID"), request.gridPath);
  // The base input's path is taken relative to the GRID's folder, not the working folder.
  const fs::path basePath = fs::path(request.gridPath).parent_path() / grid.base;
  const std::string baseText = ReadWhole(basePath.string(), "the base input");
  const std::vector<SweepCase> cases = ExpandCases(grid);
  // Every input first: a case the base cannot take stops the sweep before any run.
  std::vector<std::string> inputs;
  // A CaseInput that throws stops the sweep here, before the load check, before any folder is made
  // and before any run.
  for (const SweepCase& c : cases)
    inputs.push_back(
        CaseInput({.baseText = baseText, .baseName = basePath.string(), .sweepCase = c, .ions = grid.ions}));

  const fs::path folder = request.folder;
  const fs::path load = folder / "load";
  if (!fs::is_regular_file(load))
    throw SweepError("no file \"load\" in " + fs::absolute(folder).string() +
                     ": every case runs the farm on the hosts it names; write one (\"echo $(hostname) 2 > load\")");
  std::error_code ec;
  // Errors here are ignored; a folder that cannot be made shows up later as an input that cannot
  // be written.
  fs::create_directories(folder / "cases", ec);
  fs::create_directories(folder / "png", ec);
  const std::vector<std::string> env = CaseEnvironment(folder.string());
  // The stop handlers are installed only after every check has passed, right before the first case
  // runs.
  CatchStops();

  std::vector<CaseResult> results;
  const auto sweepStart = std::chrono::steady_clock::now();
  for (size_t i = 0; i < cases.size(); ++i) {
    const SweepCase& c = cases[i];
    const std::string name = "cases/" + c.Folder();
    const fs::path dir = folder / name;
    const fs::path summary = dir / (std::string("D") + kCaseInput) / "summary.json";
    const std::string head = "# Case " + std::to_string(c.number) + " of " + std::to_string(cases.size()) + " (" +
                             c.Folder() + "): ";
    // A case counts as finished only if its summary exists. The summary is removed whenever a run
    // fails or is stopped.
    const bool kept = fs::exists(summary);
    if (kept) {
      std::cerr << head << "finished before, kept\n";
      std::ifstream ran(dir / kCaseInput, std::ios::binary);
      const std::string before((std::istreambuf_iterator<char>(ran)), std::istreambuf_iterator<char>());
      // This comparison only warns: the kept row still comes from the earlier run.
      if (before != inputs[i])
        std::cerr << "# Warning: morvex-table, case " << c.Folder() << " ran from another input than the base and "
                  << "GRID give now; its row is that run's: remove " << dir.string() << " to run it again\n";
    } else {
      StopIfAsked("before case " + c.Folder());
      fs::create_directories(dir, ec);
      if (!WriteFileAtomically((dir / kCaseInput).string(), inputs[i]))
        throw SweepError("cannot write " + (dir / kCaseInput).string() + " (" + std::strerror(errno) +
                         "): free space or make the folder writable and run again");
      // A failed copy of "load" is not checked here.
      fs::copy_file(load, dir / "load", fs::copy_options::overwrite_existing, ec);
      std::cerr << head << "running\n" << std::flush;
      const auto start = std::chrono::steady_clock::now();
      const int status = RunCase(request.program, dir.string(), env);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A stop that reached the run ends it early, often with status 0 and the
      // summary of the ions it had: the case is not finished either way.
      if (status != 0 || stopSignal != 0) {
        // The summary is removed so that the next sweep runs the case again. StopIfAsked then
        // throws for a stop, and a plain failure falls through to the throw below.
        fs::remove(summary, ec);
        StopIfAsked("during case " + c.Folder() + " (not finished)");
      }
      // A run that exits with status 0 but wrote no summary also counts as a failure.
      if (status != 0 || !fs::exists(summary))
        throw SweepError("case " + c.Folder() + " failed (" + request.program + " ended with status " +
                         std::to_string(status) + "); its messages, in " + (dir / "err.txt").string() + ", end with\n" +
                         LastLines((dir / "err.txt").string(), 5) +
                         "Fix the cause and run morvex-table again: the finished cases are kept");
      char done[64];
      std::snprintf(done, sizeof(done), "done in %.1f s\n", seconds);
      std::cerr << head << done;
      StopIfAsked("after case " + c.Folder());
    }
    // sweepCase points into `cases`, which outlives `results` and the table writing.
    CaseResult result{.sweepCase = &c, .folder = name, .png = "", .summary = {}};
    try {
      result.summary = JsonValue::Parse(ReadWhole(summary.string(), "the summary"));
    } catch (const JsonError& e) {
      throw SweepError(summary.string() + " is not JSON (" + e.what() + "): remove the case's folder " + dir.string() +
                       " and run morvex-table again to redo it");
    }
    // A kept case keeps its picture too.
    const fs::path picture = folder / "png" / (c.Folder() + ".png");
    // A kept case whose picture already exists is not drawn again; every other case is drawn or
    // falls back to the run's picture.
    if ((kept && fs::exists(picture)) ||
        !CasePicture(dir / (std::string("D") + kCaseInput), inputs[i], result.summary, picture).empty())
      result.png = "png/" + c.Folder() + ".png";
    results.push_back(std::move(result));
  }
  // The tables are written only after every case has succeeded, since any failure above throws
  // first.
  WriteSweepTables(results, folder.string());
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - sweepStart).count();
  char line[160];
  std::snprintf(line, sizeof(line), "# Sweep of %zu cases: table.csv and table.json written, %.1f s\n", cases.size(),
                total);
  std::cerr << line;
}

}  // namespace morvex
