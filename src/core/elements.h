// The chemical elements by atomic number: the input names a species by its
// symbol and its Z, and a symbol that is not the element of its Z would run
// one element under the name of another. For Z 1 to 92 the table also holds
// the mass and Debye temperature that an Atom line given by its symbol alone
// takes.
#pragma once

#include <string>

namespace morvex {

// The highest atomic number whose symbol is known here (nobelium).
constexpr int kLastElement = 102;
// The highest atomic number with a mass and a Debye temperature here (uranium).
constexpr int kLastTabulatedElement = 92;

// The symbol of element `z` ("Si" for 14); empty outside 1..kLastElement.
std::string ElementSymbol(int z);

// The atomic number of a symbol written exactly ("Si": 14); 0 when it is
// no element's symbol.
int ElementNumber(const std::string& symbol);

// The atomic number of a symbol written in other capitals ("SI", "si": 14);
// 0 when no element has it.
int ElementNumberAnyCase(const std::string& symbol);

// What an element brings to a species when the input gives only its symbol.
struct ElementData {
  int z = 0;
  // amu: the atomic mass of the isotope of highest natural abundance (the one
  // an implanter's analysing magnet selects: 11B, 31P, 75As, 121Sb, 115In);
  // for an element without a stable isotope, its longest-lived isotope.
  double mass = 0.0;
  // K: the low-temperature Debye temperature of the elemental solid, or
  // kUnmeasuredDebyeTemperature when the source table gives none.
  double debyeTemperature = 0.0;
  bool debyeMeasured = false;  // false: debyeTemperature is the stand-in
};

// The stand-in Debye temperature (K) of an element whose solid has no value
// in the source table: a mid value, as for the O and N of amorphous films.
constexpr double kUnmeasuredDebyeTemperature = 300.0;

// The data of element `z`; z 0 when z is outside 1..kLastTabulatedElement.
ElementData ElementDataOf(int z);

}  // namespace morvex
