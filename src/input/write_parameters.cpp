#include <cerrno>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "core/atom.h"
#include "input/implant_record.h"
#include "input/input.h"
#include "target/crystal_site.h"
#include "target/layer_record.h"

namespace morvex {

namespace {

// Width of the keyword column and of the value field of the report.
constexpr int kNameWidth = 25;
constexpr int kValueWidth = 10;
constexpr int kPairTableSide = 100;

// One entry; the value field width is already set and applies to the first
// item written (a newline written with endl does not use it).
void WriteValue(std::ostream& os, const Token& t) {
  switch (t.type) {
    case TYPE_INT:
      os << *std::get<int*>(t.target) << std::endl;
      break;
    case TYPE_LONG:
      os << *std::get<long*>(t.target) << std::endl;
      break;
    case TYPE_REAL: {
      // A constant left to the implanted species has no one value for the run.
      const double v = *std::get<double*>(t.target);
      if (std::isnan(v)) {
        os << "by species" << std::endl;
      } else {
        os << v << std::endl;
      }
      break;
    }
    case TYPE_VECTOR:
      os << *std::get<Vector*>(t.target) << std::endl;
      break;
    case TYPE_SWITCH:
      os << (*std::get<int*>(t.target) != 0 ? "On" : "Off") << std::endl;
      break;
    case TYPE_TEXT:
      for (const char* c = std::get<char*>(t.target); *c != 0; ++c) os << *c;
      os << std::endl;
      break;
    case TYPE_REAL_LIST:
    case TYPE_REAL_LIST_ZERO: {
      const double* v = std::get<double*>(t.target);
      for (int i = 0; i < kMaxLayers; ++i) os << v[i] << ",";
      os << std::endl;
      break;
    }
    case TYPE_INT_LIST: {
      const int* v = std::get<int*>(t.target);
      for (int i = 0; i < N_ATOMS; ++i) os << v[i] << ",";
      os << std::endl;
      break;
    }
    case TYPE_PAIR_TABLE: {
      const PairTable& table = *std::get<PairTable*>(t.target);
      os << std::endl;
      for (int z1 = 0; z1 < kPairTableSide; ++z1) {
        for (int z2 = 0; z2 < kPairTableSide; ++z2) {
          if (table[z1][z2] != 0) os << " Z1 = " << z1 << ", Z2 = " << z2 << ", Type = " << table[z1][z2] << std::endl;
        }
      }
      break;
    }
    case TYPE_ATOM:
      os << std::endl;
      for (const Species& s : *std::get<List<Species>*>(t.target)) os << s;
      os << std::endl << std::endl;
      break;
    case TYPE_SITE:
      os << std::endl;
      for (const CrystalSite& s : *std::get<List<CrystalSite>*>(t.target)) os << s;
      os << std::endl << std::endl;
      break;
    case TYPE_NEXT_LAYER:
      os << std::endl;
      for (const LayerRecord& l : *std::get<LayerTarget>(t.target).list) os << l;
      os << std::endl << std::endl;
      break;
    case TYPE_NEXT_SIMULATION:
      os << std::endl;
      for (const ImplantRecord& r : *std::get<SimulationTarget>(t.target).list) os << r;
      os << std::endl << std::endl;
      break;
    case TYPE_SITE_FULL:
      break;
  }
}

}  // namespace

int Input::WriteParameters() {
  std::ofstream out(fileName_);
  // The caller says what failed, with errno's reason.
  if (!out) return -1;
  out.imbue(std::locale::classic());
  // Four significant digits with the decimal point always shown: 90 as 90.00, 1e14 as 1.000e+14.
  out.precision(4);
  out.setf(std::ios::showpoint);
  for (const Token& t : keywords_) {
    // The shared sites are listed with the single-species ones.
    if (t.type == TYPE_SITE_FULL) continue;
    if (t.reportOnlyWhenOn && *std::get<int*>(t.target) == 0) continue;
    if (t.reportOnlyWhenOff && *std::get<int*>(t.target) != 0) continue;
    out << std::setw(kNameWidth) << t.name << " = ";
    out.width(kValueWidth);
    WriteValue(out, t);
  }
  // Words skipped that may have been meant as keywords: the report is where a
  // run's parameters are checked.
  if (!nearMisses_.empty()) {
    out << "\n# Words skipped as free text that resemble keywords:\n";
    for (const NearMiss& n : nearMisses_)
      out << "#   line " << n.line << ": \"" << n.word << "\" resembles " << n.keyword << "\n";
  }
  errno = 0;
  out.flush();
  out.close();
  return out ? 0 : -1;
}

}  // namespace morvex
