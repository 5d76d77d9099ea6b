#pragma once
// ROM images made to cost the reader time or memory: deep and looping directory trees, huge
// tables, thousands of particle archives under long paths. Each with what reading it gives.
#include <functional>
#include <string>
#include <vector>

#include "archive/bytes.h"

namespace quibor::testing {

struct HostileRom {
  std::string name;
  std::function<Bytes()> build;
  std::string outcome;  // the reader's sentence, or "N particle archives" when it reads
};

const std::vector<HostileRom>& hostile_roms();

// What reading and listing `image` gives, in the words of HostileRom::outcome.
std::string read_and_list(const Bytes& image);

}  // namespace quibor::testing
