#include "core/number_format.h"

#include <charconv>

namespace morvex {

namespace {

// Right-aligns the text in [first, last) within `width` characters, as printf does.
void AppendPadded(std::string& out, const char* first, const char* last, int width) {
  const int length = static_cast<int>(last - first);
  if (width > length) out.append(static_cast<size_t>(width - length), ' ');
  out.append(first, last);
}

}  // namespace

void AppendGeneral(std::string& out, double value, int precision, int width) {
  // Room for the longest "%.17g" and for any fixed form of the same.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
  AppendPadded(out, buffer, r.ptr, width);
}

void AppendFixed(std::string& out, double value, int precision, int width) {
  // A double below 1e309 has at most 309 digits before the point.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
  AppendPadded(out, buffer, r.ptr, width);
}

void AppendUnsigned(std::string& out, unsigned long long value, int width) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
  AppendPadded(out, buffer, r.ptr, width);
}

}  // namespace morvex
