/*
 * Checks the helpers that turn numbers into message text: padded decimal and hex, counted nouns,
 * and slot numbers joined into ranges.
 */
#include "archive/text_format.h"

#include <gtest/gtest.h>

namespace quibor {
namespace {

TEST(TextFormat, DigitsArePaddedButNeverCut) {
  EXPECT_EQ(zero_padded(3, 2), "03");
  EXPECT_EQ(zero_padded(12345, 2), "12345");
  // The width counts digits without the 0x: 6720 is 0x1A40, four digits, so one zero goes in
  // front.
  EXPECT_EQ(hex_text(6720, 5), "0x01A40");
  EXPECT_EQ(hex_text(0xFFFE, 4), "0xFFFE");
  EXPECT_EQ(hex_text(0x123456, 4), "0x123456");
}

TEST(TextFormat, CountsTakeThePluralForAnyNumberButOne) {
  EXPECT_EQ(counted(0, "member"), "0 members");
  EXPECT_EQ(counted(1, "member"), "1 member");
  EXPECT_EQ(counted(2, "texture"), "2 textures");
}

TEST(TextFormat, SlotListsShowEachRunAsARange) {
  struct Case {
    std::vector<std::size_t> slots;
    std::string text;
  };
  // Two neighbouring slots already form a range, and the slots are given in ascending order.
  for (const Case& c : std::vector<Case>{{{}, ""},
                                         {{5}, "5"},
                                         {{0, 1}, "0-1"},
                                         {{1, 4}, "1, 4"},
                                         {{0, 1, 2, 3, 9}, "0-3, 9"},
                                         {{2, 4, 5, 7, 8, 9}, "2, 4-5, 7-9"}}) {
    EXPECT_EQ(slot_list(c.slots), c.text);
  }
  EXPECT_EQ(slot_range(2, 15), "2-15");
}

}  // namespace
}  // namespace quibor
