/*
 * Encodes every value most significant byte first. PutBits appends `width` bytes from the highest
 * one down, and GetBits reads them back in that order after checking that they lie within the
 * message. Signed values are converted to the unsigned type of the same width, and floats and
 * doubles are converted to their bit patterns through memcpy, so each value comes back with the
 * same bits.
 */
#include "farm/portable_buffer.h"

#include <cstring>

#include "core/check.h"

namespace morvex {

namespace {

uint32_t FloatBits(float v) {
  static_assert(sizeof(float) == 4, "32-bit IEEE floats on the wire");
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}

uint64_t DoubleBits(double v) {
  static_assert(sizeof(double) == 8, "64-bit IEEE doubles on the wire");
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}

template <class T, class Bits>
T FromBits(Bits bits) {
  T v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

}  // namespace

void PortableBuffer::PutBits(uint64_t bits, int width) {
  // For width 4 the shifts are 24, 16, 8 and 0, so 0x0A0B0C0D is appended as 0A 0B 0C 0D; the
  // uint8_t cast keeps the low byte of each shift.
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(bits >> shift));
}

uint64_t PortableBuffer::GetBits(int width) {
  MORVEX_CHECK_NAMED(next_ + static_cast<size_t>(width) <= bytes_.size(), "unpacked item within the message",
                     "portable_buffer.cpp");
  uint64_t bits = 0;
  for (int i = 0; i < width; ++i) bits = (bits << 8) | bytes_[next_++];
  return bits;
}

void PortableBuffer::PackInt(const int32_t* v, int n) {
  // The cast to uint32_t keeps the two's-complement bits, so -2 packs as FF FF FF FE and UnpackInt
  // casts it back to -2.
  for (int i = 0; i < n; ++i) PutBits(static_cast<uint32_t>(v[i]), 4);
}
void PortableBuffer::PackShort(const int16_t* v, int n) {
  for (int i = 0; i < n; ++i) PutBits(static_cast<uint16_t>(v[i]), 2);
}
void PortableBuffer::PackULong(const uint32_t* v, int n) {
  for (int i = 0; i < n; ++i) PutBits(v[i], 4);
}
// Bytes are appended as they are, without PutBits, but UnpackByte still reads each one through
// GetBits(1), so the bounds check applies.
void PortableBuffer::PackByte(const uint8_t* v, int n) { bytes_.insert(bytes_.end(), v, v + n); }
void PortableBuffer::PackFloat(const float* v, int n) {
  for (int i = 0; i < n; ++i) PutBits(FloatBits(v[i]), 4);
}
void PortableBuffer::PackDouble(const double* v, int n) {
  for (int i = 0; i < n; ++i) PutBits(DoubleBits(v[i]), 8);
}

void PortableBuffer::UnpackInt(int32_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<int32_t>(static_cast<uint32_t>(GetBits(4)));
}
void PortableBuffer::UnpackShort(int16_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(static_cast<uint16_t>(GetBits(2)));
}
void PortableBuffer::UnpackULong(uint32_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint32_t>(GetBits(4));
}
void PortableBuffer::UnpackByte(uint8_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(GetBits(1));
}
void PortableBuffer::UnpackFloat(float* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = FromBits<float>(static_cast<uint32_t>(GetBits(4)));
}
void PortableBuffer::UnpackDouble(double* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = FromBits<double>(GetBits(8));
}

}  // namespace morvex
