#pragma once
// Builds NARC files in memory for tests: the 16-byte header, BTAF, an optional BTNF and GMIF,
// the members laid out at a chosen alignment with a chosen fill, any FAT entry overridable.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "archive/bytes.h"

namespace quibor::testing {

// The 16-byte names table of a NARC whose members have no names.
Bytes empty_names_table();

class NarcBuilder {
 public:
  NarcBuilder& member(Bytes bytes);
  // Members start at multiples of `n` (1: packed), gaps and the data's end filled with `fill`.
  NarcBuilder& alignment(std::size_t n, std::uint8_t fill = 0xFF);
  // The BTNF chunk's bytes after its 8-byte head; nothing leaves the chunk out.
  NarcBuilder& names(std::optional<Bytes> body);
  // FAT entry i as given instead of where member i was put.
  NarcBuilder& entry(std::size_t i, std::uint32_t start, std::uint32_t end);

  // Where the members' data starts in the built file, and member i within that data.
  std::uint64_t data_offset() const;
  std::uint64_t member_start(std::size_t i) const;
  Bytes build() const;

 private:
  std::vector<Bytes> members_;
  std::size_t alignment_ = 4;
  std::uint8_t fill_ = 0xFF;
  std::optional<Bytes> names_ = empty_names_table();
  std::map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> entries_;
};

// A .spa built by ArchiveBuilder, with the first bytes a particle archive has (" APS12_1").
Bytes as_particle_archive(Bytes spa);

}  // namespace quibor::testing
