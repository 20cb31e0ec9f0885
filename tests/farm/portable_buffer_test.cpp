// The byte-order-neutral message: the exact bytes of each item type (IEEE 754
// and two's complement, most significant byte first), a whole ion record
// through it, and a receiver that reads beyond the message.
#include "farm/portable_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/exit_status.h"

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PortableBuffer, EveryItemTypeIsBigEndianWhateverTheHost) {
  PortableBuffer b;
  const int32_t i = -2;
  const int16_t s = -2;
  const uint32_t u = 0x01020304u;
  const uint8_t c = 0xab;
  const float f = 1.0f;
  const double d = -2.0;
  b.PackInt(&i, 1);
  b.PackShort(&s, 1);
  b.PackULong(&u, 1);
  b.PackByte(&c, 1);
  b.PackFloat(&f, 1);
  b.PackDouble(&d, 1);
  const Bytes expected = {0xff, 0xff, 0xff, 0xfe,  // int -2
                          0xff, 0xfe,              // short -2
                          0x01, 0x02, 0x03, 0x04,  // unsigned 0x01020304
                          0xab,                    // byte
                          0x3f, 0x80, 0x00, 0x00,  // float 1.0
                          0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // double -2.0
  EXPECT_EQ(b.Bytes(), expected);

  PortableBuffer back(b.Bytes());
  int32_t i2 = 0;
  int16_t s2 = 0;
  uint32_t u2 = 0;
  uint8_t c2 = 0;
  float f2 = 0;
  double d2 = 0;
  back.UnpackInt(&i2, 1);
  back.UnpackShort(&s2, 1);
  back.UnpackULong(&u2, 1);
  back.UnpackByte(&c2, 1);
  back.UnpackFloat(&f2, 1);
  back.UnpackDouble(&d2, 1);
  EXPECT_TRUE(back.Exhausted());
  EXPECT_EQ(i2, i);
  EXPECT_EQ(s2, s);
  EXPECT_EQ(u2, u);
  EXPECT_EQ(c2, c);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(d2, d);
}

TEST(PortableBuffer, IonRecordsTravelWholeAndAShortMessageIsCaught) {
  List<Atom> sent;
  Atom a;
  a.Element = 2;
  a.Position = {0.1, -0.2, 0.3};
  a.Energy = 15000.125;
  a.State = IMPLANTED_ION;
  a.InelasticLoss = 12.5;
  a.SplitIndex = -5;
  a.Weight = 0.03125;
  a.Collisions = 123456;
  a.Path = 987.654;
  a.MaxLateral = 1e-300;
  sent.Add(a);
  PortableBuffer b;
  PackResults(b, sent);
  // The count, then 4 bytes, 23 doubles, one int, two shorts and two counters.
  EXPECT_EQ(b.Bytes().size(), 4u + 4 + 23 * 8 + 4 + 2 * 2 + 2 * 4);

  PortableBuffer whole(b.Bytes());
  List<Atom> received;
  ASSERT_EQ(UnpackResults(whole, received), 1);
  EXPECT_TRUE(whole.Exhausted());
  const Atom& r = received.Goto(1);
  EXPECT_EQ(r.Element, a.Element);
  EXPECT_EQ(r.Position, a.Position);
  EXPECT_EQ(r.Energy, a.Energy);
  EXPECT_EQ(r.State, a.State);
  EXPECT_EQ(r.InelasticLoss, a.InelasticLoss);
  EXPECT_EQ(r.SplitIndex, a.SplitIndex);
  EXPECT_EQ(r.Weight, a.Weight);
  EXPECT_EQ(r.Collisions, a.Collisions);
  EXPECT_EQ(r.Path, a.Path);
  EXPECT_EQ(r.MaxLateral, a.MaxLateral);

  // A receiver whose field list is longer than the sender's stops with the
  // consistency status instead of reading what is not there.
  Bytes cut = b.Bytes();
  cut.pop_back();
  EXPECT_EXIT(
      {
        PortableBuffer shortMessage(cut);
        List<Atom> into;
        UnpackResults(shortMessage, into);
      },
      testing::ExitedWithCode(kConsistencyStatus & 0xff), "unpacked item within the message");
}

}  // namespace
}  // namespace morvex
