#include "target/sign_source.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace morvex {
namespace {

// The partner search must draw the signs the C library's unseeded rand() would.
TEST(SignSource, FollowsTheUnseededLibrarySequence) {
  std::srand(1);  // the state of a program that never seeds rand()
  SignSource signs;
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(signs.Next(), std::rand()) << "draw " << i;
}

}  // namespace
}  // namespace morvex
