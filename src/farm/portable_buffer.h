// A message as bytes in one fixed order, whatever the host: integers and the
// bits of IEEE 754 floats and doubles most significant byte first, shorts in
// two bytes, bytes as they are. Transports that carry plain bytes (MPI) pack
// the farm's field lists into it, so hosts of either byte order can share a
// run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "farm/messages.h"

namespace morvex {

class PortableBuffer final : public MessageBuffer {
 public:
  PortableBuffer() = default;
  // A received message, read from its first byte.
  explicit PortableBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void PackInt(const int32_t* v, int n) override;
  void PackShort(const int16_t* v, int n) override;
  void PackULong(const uint32_t* v, int n) override;
  void PackByte(const uint8_t* v, int n) override;
  void PackFloat(const float* v, int n) override;
  void PackDouble(const double* v, int n) override;
  // Reading past the end of the message breaks a consistency condition: the
  // two sides disagree on a field list.
  void UnpackInt(int32_t* v, int n) override;
  void UnpackShort(int16_t* v, int n) override;
  void UnpackULong(uint32_t* v, int n) override;
  void UnpackByte(uint8_t* v, int n) override;
  void UnpackFloat(float* v, int n) override;
  void UnpackDouble(double* v, int n) override;

  // Empties the message for packing anew (its storage is kept).
  void Clear() {
    bytes_.clear();
    next_ = 0;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Exhausted() const { return next_ == bytes_.size(); }

 private:
  void PutBits(uint64_t bits, int width);
  uint64_t GetBits(int width);

  std::vector<uint8_t> bytes_;
  size_t next_ = 0;
};

}  // namespace morvex
