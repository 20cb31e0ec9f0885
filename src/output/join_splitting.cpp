#include "output/join_splitting.h"

#include <cstdio>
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

// Reads one part's profile; a file that cannot be opened or holds no
// profile with a positive depth is reported and gives no profile.
Profile ReadProfile(const std::string& path, bool firstPart) {
  Profile p;
  std::cout << "Reading ... " << path << "\n";
  std::ifstream in(path);
  if (!in) {
    std::cerr << "# Error: JoinSplitting, Can't open " << path << "; this part is left out of the joined profile\n";
    return p;
  }
  ProfileHeader& h = p.header;
  std::string headerLine;
  std::getline(in, headerLine);
  std::istringstream header(headerLine);
  if (!(header >> h.hash >> h.trajectories >> h.realIons >> h.virtualIons >> h.outside)) {
    std::cerr << "# Error: JoinSplitting, " << path
              << " has no profile header; this part is left out of the joined profile\n";
    return p;
  }
  // Numbers in the default notation, whatever the per-ion lines left on the stream.
  std::ostringstream echo;
  echo << h << "\n";
  int lines = 0;
  double depth = 0.0, concentration, lower, upper;
  double lastDepth = 0.0;
  while (lines < VarHst::kBins && in >> depth >> concentration >> lower >> upper) {
    p.bins.data[lines] = static_cast<float>(concentration);
    lastDepth = depth;
    ++lines;
  }
  echo << (firstPart ? "Profile 1 (Prof= " : "Perfil 2 (Prof= ") << lastDepth << " ) N=" << lines - 1 << "\n";
  std::cout << echo.str();
  // Line k starts bin k, so the last line read gives the width of the bins.
  const double range = lines > 1 ? lastDepth * VarHst::kBins / (lines - 1) : 0.0;  // nm
  if (!(range > 0.0)) {
    std::cerr << "# Error: JoinSplitting, " << path
              << " holds no profile with a positive depth; this part is left out of the joined profile\n";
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
    Fatal(kCannotWriteStatus, ("# Error: JoinSplitting, Can't create " + folder.FilePath(file) + "\n").c_str());
  }
}

}  // namespace

void JoinSplitting(const SplitDoseProfiles& run) {
  const OutputFolder folder(run.folder);
  const std::vector<JoinedSimulation>& sims = run.simulations;
  int input = 1;
  int implant = 1;
  for (std::size_t i = 0; i < sims.size(); ++i, ++implant, ++input) {
    std::map<int, Profile> joined;
    for (int s : sims[i].species) {
      joined[s] = ReadProfile(folder.FilePath(ProfileFile(run.name, input, s)), true);
    }
    while (sims[i].moreParts) {
      ++i;
      ++input;
      if (i >= sims.size()) Fatal(kUnjoinableStatus, "# Error en MAINLOOP.CPP: JoinSplitting()\n");
      for (int s : sims[i].species) {
        AddPart(joined[s], ReadProfile(folder.FilePath(ProfileFile(run.name, input, s)), false));
      }
    }
    for (int s : sims[i].species) WriteJoined(folder, JoinedFile(run.name, implant, s), joined[s]);
  }
  std::cout.flush();
}

}  // namespace morvex
