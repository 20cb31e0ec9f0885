#include "output/join_splitting.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "core/check.h"
#include "core/exit_status.h"
#include "output/output_folder.h"
#include "output/varhst.h"

namespace morvex {

namespace {

// The first line of a profile file: "#", trajectories, real ions, virtual ions, ions outside.
struct ProfileHeader {
  char hash = '#';
  int trajectories = 0;
  double realIons = 0.0;
  int virtualIons = 0;
  double outside = 0.0;
};

std::ostream& operator<<(std::ostream& os, const ProfileHeader& h) {
  return os << h.hash << " " << h.trajectories << " " << h.realIons << " " << h.virtualIons << " " << h.outside;
}

// A concentration profile (at/cm^3) over [0, depth] nm in 100 bins.
struct Profile {
  VarHst bins;
  bool present = false;  // false: no file gave it a profile yet
  ProfileHeader header;
  std::string problem;   // why the file cannot be joined; empty when it can
};

std::string ProfileFile(const std::string& name, int simulation, int species) {
  char buffer[300];
  std::snprintf(buffer, sizeof(buffer), ".%s%02d_%02d", name.c_str(), simulation, species);
  return buffer;
}

std::string JoinedFile(const std::string& name, int implant, int species) {
  char buffer[300];
  std::snprintf(buffer, sizeof(buffer), "%s%02d_%02d", name.c_str(), implant, species);
  return buffer;
}

// Reads exactly `count` numbers from `line` and nothing else; false when the
// line holds anything else or a number that is not finite.
bool FiniteNumbers(const std::string& line, double* values, int count) {
  const char* p = line.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(p, &end);
    if (end == p || !std::isfinite(values[i])) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  return *p == 0;
}

// What a part must be to be joined: of this run, of its simulation.
struct PartCheck {
  unsigned int implants = 0;  // the trajectories of the header
  std::time_t runStart = 0;   // not written before
  bool firstPart = true;      // only for the report's wording
};

// Reads one part's profile and checks it whole: a regular file written since
// the run began, the header of its simulation, then 100 lines of depth,
// concentration and its two error bounds, finite, the depths ascending and
// the concentrations not negative and within a profile's range.
Profile ReadProfile(const std::string& path, const PartCheck& check) {
  Profile p;
  std::cout << "Reading ... " << path << "\n";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    p.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return p;
  }
  if (!S_ISREG(st.st_mode)) {
    p.problem = "is not a regular file";
    return p;
  }
  if (check.runStart != 0 && st.st_mtime < check.runStart) {
    p.problem = "was written before this run began: it is an earlier run's";
    return p;
  }
  std::ifstream in(path);
  if (!in) {
    p.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return p;
  }
  ProfileHeader& h = p.header;
  std::string line;
  std::getline(in, line);
  double trajectories = 0.0;
  double head[4];
  if (line.size() < 2 || line[0] != '#' || !FiniteNumbers(line.substr(1), head, 4)) {
    p.problem = "has no profile header (# trajectories, real ions, virtual ions, ions outside)";
    return p;
  }
  trajectories = head[0];
  if (check.implants != 0 && trajectories != static_cast<double>(check.implants)) {
    p.problem = Formatted("counts %.0f trajectories where its simulation has %u: it is not this run's final profile",
                          trajectories, check.implants);
    return p;
  }
  h.trajectories = static_cast<int>(head[0]);
  h.realIons = head[1];
  h.virtualIons = static_cast<int>(head[2]);
  h.outside = head[3];
  // Numbers in the default notation, whatever the per-ion lines left on the stream.
  std::ostringstream echo;
  echo << h << "\n";
  int lines = 0;
  double lastDepth = 0.0;
  bool anyConcentration = false;
  while (std::getline(in, line)) {
    double v[4];
    if (lines == VarHst::kBins) {
      p.problem = "holds more than " + std::to_string(VarHst::kBins) + " profile lines";
      return p;
    }
    if (!FiniteNumbers(line, v, 4)) {
      p.problem = "line " + std::to_string(lines + 2) + " is not four finite numbers: \"" + line.substr(0, 80) + "\"";
      return p;
    }
    if (v[0] < lastDepth || v[1] < 0.0 || v[1] > std::numeric_limits<float>::max()) {
      p.problem = "line " + std::to_string(lines + 2) +
                  " is not a profile line (a depth below the one before, or a concentration that is negative or "
                  "beyond the range of a profile): \"" + line.substr(0, 80) + "\"";
      return p;
    }
    p.bins.data[lines] = static_cast<float>(v[1]);
    if (v[1] != 0.0) anyConcentration = true;
    lastDepth = v[0];
    ++lines;
  }
  if (lines != VarHst::kBins) {
    p.problem = "holds " + std::to_string(lines) + " profile lines instead of " + std::to_string(VarHst::kBins) +
                ": it is cut short";
    return p;
  }
  echo << (check.firstPart ? "Profile 1 (Prof= " : "Perfil 2 (Prof= ") << lastDepth << " ) N=" << lines - 1 << "\n";
  std::cout << echo.str();
  // Line k starts bin k, so the last line read gives the width of the bins.
  const double range = lastDepth * VarHst::kBins / (lines - 1);  // nm
  if (!(range > 0.0)) {
    if (anyConcentration) {
      p.problem = "holds concentrations but no depth";
      return p;
    }
    // Every ion left through the surface: a part that adds nothing.
    std::cout << "No ion of " << path << " stayed in the target: it adds nothing\n";
    p.bins.Fill(0.0f);
    return p;
  }
  p.bins.SetRange(0.0f, static_cast<float>(range));
  p.present = true;
  return p;
}

// Adds a part to the profile joined so far, on the grid of the deeper of the two.
void AddPart(Profile& joined, Profile part) {
  if (!part.present) return;
  if (!joined.present) {
    joined = part;
    return;
  }
  CommonBinning(joined.bins, part.bins);
  for (int k = 0; k < VarHst::kBins; ++k) joined.bins.data[k] += part.bins.data[k];
  joined.header = part.header;
}

bool Finite(const Profile& p) {
  for (int k = 0; k < VarHst::kBins; ++k) {
    if (!std::isfinite(p.bins.data[k])) return false;
  }
  return true;
}

void WriteJoined(const OutputFolder& folder, const std::string& file, const Profile& p) {
  std::cout << "Writting ... " << folder.FilePath(file) << "\n";
  int n = 0;
  for (int k = 0; k < VarHst::kBins; ++k) {
    if (p.bins.data[k] != 0.0f) n = k + 1;
  }
  std::ostringstream out;
  out << p.header << "\n";
  for (int k = 0; k < n; ++k) out << k * static_cast<double>(p.bins.mAncho) << " " << p.bins.data[k] << "\n";
  out << "# The two first numbers after the # means:\n"
      << "#  Trajectories, Real ions = NumberOfImplants*EffectiveWeigth, Virtual ions\n"
      << "# Next numbers are:\n"
      << "#  Depth(nm), Conc. (at/cm^3)\n";
  if (!folder.Rewrite(file, out.str())) {
    Fatal(kCannotWriteStatus, CannotWrite("JoinSplitting", folder.FilePath(file), errno));
  }
}

// An implant that is not joined leaves no joined file of an earlier run in
// its place.
void RemoveStale(const OutputFolder& folder, const std::string& file) {
  const std::string path = folder.FilePath(file);
  if (std::remove(path.c_str()) == 0) {
    std::cout << "Removed " << path << ", the joined profile of an earlier run\n";
  }
}

const std::string& NameOf(const SplitDoseProfiles& run, const JoinedSimulation& sim) {
  return sim.name.empty() ? run.name : sim.name;
}

}  // namespace

bool JoinSplitting(const SplitDoseProfiles& run) {
  const OutputFolder folder(run.folder);
  const std::vector<JoinedSimulation>& sims = run.simulations;
  bool allJoined = true;
  int input = 1;
  int implant = 1;
  for (std::size_t i = 0; i < sims.size(); ++i, ++implant) {
    // The parts of this implant: i up to the first without a next part.
    std::size_t last = i;
    while (sims[last].moreParts) {
      ++last;
      if (last >= sims.size()) Fatal(kUnjoinableStatus, "# Error en MAINLOOP.CPP: JoinSplitting()\n");
    }
    bool anySimulated = false;
    for (std::size_t g = i; g <= last; ++g) anySimulated = anySimulated || sims[g].simulated;
    if (!anySimulated) {
      std::cout << "Implant " << implant << " was not simulated in this run: it has no joined profile\n";
      for (int s : sims[last].species) RemoveStale(folder, JoinedFile(NameOf(run, sims[last]), implant, s));
      input += static_cast<int>(last - i + 1);
      i = last;
      continue;
    }
    std::map<int, Profile> joined;
    bool whole = true;
    auto fail = [&](const std::string& path, const std::string& reason) {
      std::cerr << "# Error: JoinSplitting, " << path << " " << reason << "; implant " << implant
                << " is not joined\n";
      whole = false;
    };
    for (std::size_t g = i; g <= last; ++g, ++input) {
      for (int s : sims[g].species) {
        const std::string path = folder.FilePath(ProfileFile(NameOf(run, sims[g]), input, s));
        if (!sims[g].simulated) {
          fail(path, "was not simulated in this run (the run was stopped before this part)");
          continue;
        }
        Profile part = ReadProfile(path, {sims[g].implants, run.runStart, g == i});
        if (!part.problem.empty()) {
          fail(path, part.problem);
          continue;
        }
        if (g == i) {
          joined[s] = part;
        } else {
          AddPart(joined[s], part);
        }
      }
    }
    for (int s : sims[last].species) {
      if (whole && !Finite(joined[s])) {
        fail(folder.FilePath(JoinedFile(NameOf(run, sims[last]), implant, s)),
             "would hold a concentration beyond a profile's range");
      }
    }
    for (int s : sims[last].species) {
      const std::string file = JoinedFile(NameOf(run, sims[last]), implant, s);
      if (whole) {
        WriteJoined(folder, file, joined[s]);
      } else {
        RemoveStale(folder, file);
      }
    }
    allJoined = allJoined && whole;
    i = last;
  }
  std::cout.flush();
  return allJoined;
}

}  // namespace morvex
