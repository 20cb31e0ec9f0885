// The draws that decide the signs of the thermal displacements: the C
// library's unseeded rand() sequence. rand() takes a lock at every call (a
// third of the partner search); this private generator has the same algorithm
// and seed (1), so it gives the same sequence without the lock.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace morvex {

class SignSource {
 public:
  SignSource() { initstate_r(1, state_, sizeof state_, &data_); }
  SignSource(const SignSource&) = delete;
  SignSource& operator=(const SignSource&) = delete;

  // The next value in [0, RAND_MAX].
  int Next() {
    int32_t r = 0;
    random_r(&data_, &r);
    return r;
  }

 private:
  char state_[128] = {};  // the state size rand() itself uses
  random_data data_ = {};
};

}  // namespace morvex
