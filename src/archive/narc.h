#pragma once
// NARC containers: the file that games keep their particle archives in. A 16-byte header, then
// chunks: BTAF (where each member starts and ends in the data), BTNF (the names table, kept as
// it is) and GMIF (the members' bytes). Reading checks every position; writing back changes only
// what a changed member needs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"

namespace quibor {

// One chunk as found in the file: its four magic bytes as stored ("BTAF") and its byte range.
struct NarcChunk {
  std::string magic;
  ByteRange bytes;
};

// Where a NARC keeps its parts. Every range lies inside the file it was read from.
struct Narc {
  std::vector<NarcChunk> chunks;   // in file order, each exactly once for BTAF and GMIF
  std::size_t fat_chunk = 0;       // index of BTAF in chunks
  std::size_t data_chunk = 0;      // index of GMIF in chunks
  ByteRange data;                  // the members' bytes: GMIF without its 8-byte head
  std::vector<ByteRange> members;  // relative to data.begin, in member order; never overlapping
};

// How a NARC begins.
inline constexpr std::string_view NARC_MAGIC = "NARC";

// True when the file begins with NARC_MAGIC.
bool begins_with_narc(ByteView file);

// Reads the layout of a NARC. Throws Failure for anything it cannot trust: a short or foreign
// header, a chunk past the end of the file, a missing or repeated BTAF or GMIF, a member that
// ends before it starts, runs past the data or overlaps another.
Narc read_narc(ByteView file);

// The bytes of member `index` (which must exist).
Bytes narc_member(ByteView file, const Narc& narc, std::size_t index);

// The NARC `file` with the members named in `changes` replaced. When every changed member keeps
// its size, only those members' bytes differ from `file`. Otherwise the data is laid out again:
// members in order at multiples of 4, gaps filled with 0xFF, the FAT, the GMIF size and the
// file size following; every other chunk (BTNF included) is copied byte for byte.
// An index past the last member is ignored.
Bytes write_narc(ByteView file, const Narc& narc, const std::map<std::size_t, Bytes>& changes);

// What a listing of a NARC says of one member.
struct NarcMemberSummary {
  std::size_t index = 0;
  std::uint64_t size = 0;
  std::optional<std::size_t> textures;  // nothing: not a particle archive (or one its scan refuses)
};

// One summary per member, in order. Never throws for a layout read_narc gave.
std::vector<NarcMemberSummary> summarize_narc_members(ByteView file, const Narc& narc);

}  // namespace quibor
