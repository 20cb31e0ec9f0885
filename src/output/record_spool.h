// Fixed-size records that grow with the ions of a simulation (final depths,
// final positions), kept in an unlinked file rather than in memory once they
// pass a small buffer, so that the master's memory does not grow with the
// number of ions. They are read back in the order they were added.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvex {

// Where the files of the spools go: the master names its output folder, which
// holds the results anyway; until then (tests, tools) the temporary folder.
void SetSpoolFolder(const std::string& folder);

class ByteSpool {
 public:
  explicit ByteSpool(std::size_t recordSize) : recordSize_(recordSize) {}
  ~ByteSpool();
  ByteSpool(const ByteSpool&) = delete;
  ByteSpool& operator=(const ByteSpool&) = delete;

  std::size_t Size() const { return onDisk_ + buffered_; }
  void Append(const void* record);
  // Copies up to `count` records from record `from` on into `out`; returns how many.
  std::size_t Read(std::size_t from, void* out, std::size_t count) const;
  void Clear();

 private:
  void Spill();

  std::size_t recordSize_;
  std::vector<unsigned char> buffer_;
  std::size_t buffered_ = 0;  // records in the buffer
  std::size_t onDisk_ = 0;    // records in the file, before those of the buffer
  int fd_ = -1;
  std::string folder_;        // where the file was made, for the messages
};

template <class T>
class RecordSpool {
 public:
  RecordSpool() : spool_(sizeof(T)) {}
  std::size_t size() const { return spool_.Size(); }
  bool empty() const { return spool_.Size() == 0; }
  void push_back(const T& record) { spool_.Append(&record); }
  void clear() { spool_.Clear(); }
  // Calls f(record) for every record from `from` on, in the order added.
  template <class F>
  void ForEach(std::size_t from, F f) const {
    constexpr std::size_t kChunk = 4096;
    std::vector<T> chunk(kChunk);
    for (std::size_t at = from;;) {
      const std::size_t n = spool_.Read(at, chunk.data(), kChunk);
      if (n == 0) return;
      for (std::size_t i = 0; i < n; ++i) f(chunk[i]);
      at += n;
    }
  }

 private:
  ByteSpool spool_;
};

}  // namespace morvex
