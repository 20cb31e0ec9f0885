// The chemical elements by atomic number: the input names a species by its
// symbol and its Z, and a symbol that is not the element of its Z would run
// one element under the name of another.
#pragma once

#include <string>

namespace morvex {

// The highest atomic number whose symbol is known here (nobelium).
constexpr int kLastElement = 102;

// The symbol of element `z` ("Si" for 14); empty outside 1..kLastElement.
std::string ElementSymbol(int z);

// The atomic number of a symbol written exactly ("Si": 14); 0 when it is
// no element's symbol.
int ElementNumber(const std::string& symbol);

// The atomic number of a symbol written in other capitals ("SI", "si": 14);
// 0 when no element has it.
int ElementNumberAnyCase(const std::string& symbol);

}  // namespace morvex
