#include "core/elements.h"

#include <cctype>

namespace morvex {

namespace {

// Index z - 1 holds the symbol of element z.
const char* const kSymbols[kLastElement] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne",  // 1-10
    "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca",  // 11-20
    "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",  // 21-30
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr",  // 31-40
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",  // 41-50
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",  // 51-60
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",  // 61-70
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",  // 71-80
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",  // 81-90
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm",  // 91-100
    "Md", "No",                                                  // 101-102
};

// Index z - 1: the mass (amu) of the most abundant isotope (atomic masses of
// the 2020 Atomic Mass Evaluation; for Tc, Pm and Po to Ac the longest-lived
// isotope) and the Debye temperature (K) of the solid at low temperature as
// C. Kittel, Introduction to Solid State Physics, 8th ed., ch. 5, table 1
// lists it; 0 where it lists none.
struct Row {
  double mass;
  double debye;
};
const Row kRows[kLastTabulatedElement] = {
    {1.007825, 0},     {4.002603, 0},     {7.016003, 344},   {9.012183, 1440},  {11.009305, 0},    // H-B
    {12.000000, 2230}, {14.003074, 0},    {15.994915, 0},    {18.998403, 0},    {19.992440, 75},   // C-Ne
    {22.989770, 158},  {23.985042, 400},  {26.981538, 428},  {27.976927, 645},  {30.973762, 0},    // Na-P
    {31.972071, 0},    {34.968853, 0},    {39.962383, 92},   {38.963706, 91},   {39.962591, 230},  // S-Ca
    {44.955908, 360},  {47.947942, 420},  {50.943957, 380},  {51.940505, 630},  {54.938044, 410},  // Sc-Mn
    {55.934936, 470},  {58.933194, 445},  {57.935342, 450},  {62.929598, 343},  {63.929142, 327},  // Fe-Zn
    {68.925574, 320},  {73.921178, 374},  {74.921595, 282},  {79.916522, 90},   {78.918338, 0},    // Ga-Br
    {83.911498, 72},   {84.911790, 56},   {87.905612, 147},  {88.905840, 280},  {89.904698, 291},  // Kr-Zr
    {92.906373, 275},  {97.905405, 450},  {97.907212, 0},    {101.904344, 600}, {102.905498, 480}, // Nb-Rh
    {105.903480, 274}, {106.905092, 225}, {113.903365, 209}, {114.903879, 108}, {119.902202, 200}, // Pd-Sn
    {120.903812, 211}, {129.906223, 153}, {126.904472, 0},   {131.904155, 64},  {132.905452, 38},  // Sb-Cs
    {137.905247, 110}, {138.906363, 142}, {139.905448, 0},   {140.907658, 0},   {141.907729, 0},   // Ba-Nd
    {144.912756, 0},   {151.919740, 0},   {152.921238, 0},   {157.924112, 200}, {158.925355, 0},   // Pm-Tb
    {163.929182, 210}, {164.930329, 0},   {165.930300, 0},   {168.934218, 0},   {173.938867, 120}, // Dy-Yb
    {174.940777, 210}, {179.946557, 252}, {180.947999, 240}, {183.950933, 400}, {186.955752, 430}, // Lu-Re
    {191.961477, 500}, {192.962922, 420}, {194.964792, 240}, {196.966569, 165}, {201.970643, 71.9},// Os-Hg
    {204.974427, 78.5},{207.976652, 105}, {208.980399, 119}, {208.982430, 0},   {209.987148, 0},   // Tl-At
    {222.017578, 0},   {223.019736, 0},   {226.025410, 0},   {227.027752, 0},   {232.038056, 163}, // Rn-Th
    {231.035884, 0},   {238.050788, 207},                                                          // Pa-U
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == 0;
}

}  // namespace

std::string ElementSymbol(int z) { return z >= 1 && z <= kLastElement ? kSymbols[z - 1] : ""; }

int ElementNumber(const std::string& symbol) {
  for (int z = 1; z <= kLastElement; ++z)
    if (symbol == kSymbols[z - 1]) return z;
  return 0;
}

int ElementNumberAnyCase(const std::string& symbol) {
  for (int z = 1; z <= kLastElement; ++z)
    if (SameIgnoringCase(symbol, kSymbols[z - 1])) return z;
  return 0;
}

ElementData ElementDataOf(int z) {
  if (z < 1 || z > kLastTabulatedElement) return {};
  const Row& row = kRows[z - 1];
  const bool measured = row.debye > 0.0;
  return {z, row.mass, measured ? row.debye : kUnmeasuredDebyeTemperature, measured};
}

}  // namespace morvex
