// ROM images made to cost time or memory: each is read and listed, or named in its sentence,
// without a crash, a hang or an allocation the image does not pay for.
#include <gtest/gtest.h>

#include "support/hostile_roms.h"

namespace quibor::testing {
namespace {

TEST(HostileRom, EachIsReadOrNamedInASentence) {
  for (const HostileRom& rom : hostile_roms()) {
    SCOPED_TRACE(rom.name);
    EXPECT_EQ(read_and_list(rom.build()), rom.outcome);
  }
}

}  // namespace
}  // namespace quibor::testing
