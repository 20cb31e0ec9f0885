/*
 * Checks that FormatIonLine writes one fixed-width line per ion, in fixed or general notation,
 * ending with a blank for an implanted ion and with BACK SCATTERED for a back-scattered one.
 */
#include "simulation/ion_line.h"

#include <gtest/gtest.h>

#include "core/atom.h"

namespace morvex {
namespace {

TEST(IonLine, FixedAndGeneralNotationAndTheStateOfAnIonThatLeft) {
  // The first and fourth fields print at a tenth of their value, 523.0851 as 52.3085.
  const IonLine rest{12, 523.0851, 0.05, 894.846, 4.49817e-13, IMPLANTED_ION};
  EXPECT_EQ(FormatIonLine(rest, IonLineNotation::FIXED4),
            "     12        52.3085   0.0500000000        89.4846      4.49817e-13 \n");
  const IonLine back{3, -12.5, 0.001953125, 40.0, 1e-14, BACK_SCATTERED};
  EXPECT_EQ(FormatIonLine(back, IonLineNotation::FIXED4),
            "      3        -1.2500   0.0019531250         4.0000            1e-14 BACK SCATTERED\n");
  // General notation drops trailing zeros, so 40.0 prints as 4.
  EXPECT_EQ(FormatIonLine(back, IonLineNotation::GENERAL4),
            "      3          -1.25    0.001953125              4            1e-14 BACK SCATTERED\n");
}

}  // namespace
}  // namespace morvex
