/*
 * Reads the layout of a NARC held in memory, copies out or summarizes its members, and writes the
 * NARC back with some of them replaced. read_narc goes from header to chunks to member table, and
 * each step reads only where the checks before it have shown bytes to exist; what does not fit is
 * thrown as Failure. The resulting Narc holds positions, not the file's contents, so every later
 * call must get the same bytes it was read from. write_narc then either patches a copy or lays the
 * members out anew, depending on whether a size changes.
 */
#include "archive/narc.h"

#include <algorithm>
#include <limits>

#include "archive/archive.h"
#include "archive/ranges.h"
#include "archive/text_format.h"

namespace quibor {
namespace {

constexpr std::uint64_t HEADER_BYTES = 16;
constexpr std::size_t BOM_AT = 4;
constexpr std::size_t FILE_SIZE_AT = 8;
constexpr std::size_t HEADER_SIZE_AT = 12;
constexpr std::size_t CHUNK_COUNT_AT = 14;
// The mark as read_u16le gives it when byte 4 is FE and byte 5 is FF.
constexpr std::uint16_t LITTLE_ENDIAN_BOM = 0xFFFE;
constexpr std::uint64_t CHUNK_HEAD_BYTES = 8;  // magic and size
constexpr std::uint64_t FAT_HEAD_BYTES = 12;   // chunk head, member count, reserved
constexpr std::uint64_t FAT_ENTRY_BYTES = 8;   // start and end
constexpr std::uint64_t MEMBER_ALIGNMENT = 4;
constexpr std::uint8_t GAP_FILL = 0xFF;
// Positions and sizes are stored in 32 bits but computed in 64, so a result too large can be
// compared with this before it is written.
constexpr std::uint64_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// Chunk magics are letters in real files; anything else is shown by its byte values.
std::string printable(const std::string& magic) {
  // A byte from 0x80 up fails this whether char is signed (negative, so below 0x20) or unsigned
  // (above 0x7F).
  const bool plain = std::all_of(magic.begin(), magic.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) return magic;
  std::string out;
  // The bytes 0, 1, 2, 255 become "0 1 2 255". Without the cast, a negative char would turn into a
  // huge 64-bit number.
  for (char c : magic) out += (out.empty() ? "" : " ") + num(static_cast<std::uint8_t>(c));
  return out;
}

// Overwrites four existing bytes, lowest first: 0x1234 is stored as 34 12 00 00. Higher bits of
// `value` are dropped, so callers compare it with U32_MAX first.
void put_u32le(Bytes& out, std::size_t pos, std::uint64_t value) {
  for (int i = 0; i < 4; ++i)
    out[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The next multiple of 4, or `pos` itself when it is one: 5 gives 8 / 4 * 4 = 8, and 8 gives 11 /
// 4 * 4 = 8.
std::uint64_t align_up(std::uint64_t pos) {
  return pos_add(pos, MEMBER_ALIGNMENT - 1) / MEMBER_ALIGNMENT * MEMBER_ALIGNMENT;
}

// A view into `file`, not a copy, so it lasts only as long as those bytes do. The range is not
// checked here; it must already be known to lie in the file.
ByteView slice(ByteView file, ByteRange range) {
  return file.subspan(static_cast<std::size_t>(range.begin),
                      static_cast<std::size_t>(range.end - range.begin));
}

// The length comes first because the fields read below lie within the first 16 bytes.
void check_header(ByteView file) {
  const auto size = static_cast<std::uint64_t>(file.size());
  if (size < HEADER_BYTES) {
    throw Failure("The file has " + num(size) + " bytes, but a NARC header needs " + num(HEADER_BYTES) + ".");
  }
  if (!begins_with_narc(file))
    throw Failure("The file does not begin with \"" + std::string(NARC_MAGIC) + "\".");
  const std::uint16_t bom = read_u16le(file, BOM_AT);
  if (bom != LITTLE_ENDIAN_BOM) {
    throw Failure("The NARC's byte-order mark is " + hex_text(bom, 4) + "; only little-endian NARCs (" +
                  hex_text(LITTLE_ENDIAN_BOM, 4) + ") can be read.");
  }
  // The sizes must be equal, so a file cut short and one with bytes appended are both refused.
  // write_laid_out therefore has to restate the size.
  const std::uint32_t stated = read_u32le(file, FILE_SIZE_AT);
  if (stated != size) {
    throw Failure("The NARC says it has " + num(stated) + " bytes, but the file has " + num(size) + ".");
  }
  // A header longer than 16 bytes is accepted: the chunks start where it ends, and its extra bytes
  // are kept on writing.
  const std::uint16_t header_size = read_u16le(file, HEADER_SIZE_AT);
  if (header_size < HEADER_BYTES) {
    throw Failure("The NARC's header size is " + num(header_size) + " bytes; it must be at least " +
                  num(HEADER_BYTES) + ".");
  }
}

// Chunks lie back to back, with no alignment applied: the first starts at the header size, each
// next one where the last ended. With a header of 16 and a first chunk of 44 bytes, the second
// starts at 60. A count of 0 gives an empty list, which find_chunk then refuses.
std::vector<NarcChunk> read_chunks(ByteView file) {
  const auto size = static_cast<std::uint64_t>(file.size());
  const std::uint16_t count = read_u16le(file, CHUNK_COUNT_AT);
  std::vector<NarcChunk> chunks;
  std::uint64_t pos = read_u16le(file, HEADER_SIZE_AT);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Also catches a header size that points past the end of the file, before anything is read
    // there.
    if (pos_add(pos, CHUNK_HEAD_BYTES) > size) {
      throw Failure("The NARC's chunk " + num(i) + " starts at byte " + num(pos) +
                    ", but the file ends after " + num(size) + " bytes; a chunk head needs " +
                    num(CHUNK_HEAD_BYTES) + ".");
    }
    const auto at = static_cast<std::size_t>(pos);
    NarcChunk chunk{std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                    {}};
    const std::uint32_t length = read_u32le(file, at + 4);
    const std::string name = "The NARC's chunk " + num(i) + " (" + printable(chunk.magic) + ")";
    // The size includes the chunk's own head, so less than 8 would put the next chunk inside this
    // one, and a size of 0 would read the same chunk again.
    if (length < CHUNK_HEAD_BYTES) {
      throw Failure(name + " gives its size as " + num(length) + " bytes; a chunk needs at least " +
                    num(CHUNK_HEAD_BYTES) + ".");
    }
    chunk.bytes = range_of(pos, length);
    if (chunk.bytes.end > size) {
      throw Failure(name + " ends at byte " + num(chunk.bytes.end) + ", past the end of the file (" +
                    num(size) + " bytes).");
    }
    chunks.push_back(std::move(chunk));
    pos = chunks.back().bytes.end;
  }
  return chunks;
}

// The index of the one chunk with this magic. Two of them are refused, since nothing tells which
// one counts; chunks with other magics are passed over here and copied unchanged on writing.
std::size_t find_chunk(const std::vector<NarcChunk>& chunks, const std::string& magic,
                       const std::string& what) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].magic != magic) continue;
    if (found) throw Failure("The NARC has more than one " + magic + " chunk.");
    found = i;
  }
  if (!found) throw Failure("The NARC has no " + magic + " chunk (" + what + ").");
  return *found;
}

// Member ranges count from the start of the GMIF chunk's data, not of the file, hence `data_size`
// as their limit. They need not be in order of position.
std::vector<ByteRange> read_members(ByteView file, const NarcChunk& fat, std::uint64_t data_size) {
  const std::uint64_t chunk_size = fat.bytes.end - fat.bytes.begin;
  if (chunk_size < FAT_HEAD_BYTES) {
    throw Failure("The NARC's BTAF chunk has " + num(chunk_size) + " bytes; it needs " + num(FAT_HEAD_BYTES) +
                  " for its member count.");
  }
  const auto at = static_cast<std::size_t>(fat.bytes.begin);
  const std::uint16_t count = read_u16le(file, at + CHUNK_HEAD_BYTES);
  // Three members need 12 + 8 * 3 = 36 bytes. The count has 16 bits, so this cannot overflow; a
  // chunk longer than needed is accepted.
  const std::uint64_t needed = FAT_HEAD_BYTES + FAT_ENTRY_BYTES * count;
  if (needed > chunk_size) {
    throw Failure("The NARC's BTAF chunk lists " + num(count) + " members, which need " + num(needed) +
                  " bytes, but it has " + num(chunk_size) + ".");
  }
  std::vector<ByteRange> members;
  members.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = at + static_cast<std::size_t>(FAT_HEAD_BYTES + FAT_ENTRY_BYTES * i);
    const ByteRange m{read_u32le(file, entry), read_u32le(file, entry + 4)};
    // Equal start and end are allowed and make an empty member. This check and the next are what
    // let the other functions slice members without checking again.
    if (m.end < m.begin) {
      throw Failure("The NARC's member " + num(i) + " starts at byte " + num(m.begin) +
                    " of its data but ends at byte " + num(m.end) + ".");
    }
    if (m.end > data_size) {
      throw Failure("The NARC's member " + num(i) + " ends at byte " + num(m.end) +
                    ", past the end of its data (" + num(data_size) + " bytes).");
    }
    members.push_back(m);
  }
  return members;
}

// Members sharing bytes could not be replaced independently: writing one in place would change the
// other.
void check_no_overlap(const std::vector<ByteRange>& members) {
  if (const auto o = find_overlap(members)) {
    throw Failure("The NARC's members " + num(o->first) + " and " + num(o->second) + " overlap at bytes " +
                  num(o->begin) + " to " + num(o->end) + " of its data.");
  }
}

// Needs each replacement to be exactly as long as its member; a longer one would run into the
// bytes that follow. All bytes outside the changed members stay as they were, gaps included.
Bytes write_in_place(ByteView file, const Narc& narc, const std::map<std::size_t, Bytes>& changes) {
  Bytes out(file.begin(), file.end());
  for (const auto& [index, bytes] : changes) {
    if (index >= narc.members.size()) continue;
    const auto at = static_cast<std::ptrdiff_t>(narc.data.begin + narc.members[index].begin);
    std::copy(bytes.begin(), bytes.end(), out.begin() + at);
  }
  return out;
}

// Members in order, each at a multiple of 4, gaps and the end filled up to the next multiple.
Bytes lay_out_data(ByteView file, const Narc& narc, const std::map<std::size_t, Bytes>& changes,
                   std::vector<ByteRange>& placed) {
  Bytes data;
  for (std::size_t i = 0; i < narc.members.size(); ++i) {
    // Only indexes in the table are looked up, so a change for a member that does not exist has no
    // effect here either.
    const auto change = changes.find(i);
    const ByteView bytes = change != changes.end()
                               ? ByteView(change->second)
                               : slice(file, range_of(narc.data.begin + narc.members[i].begin,
                                                      narc.members[i].end - narc.members[i].begin));
    // Padding goes in before a member's start is taken, so its range covers only its own bytes.
    // Sizes 5 and 3 give 0 to 5 and 8 to 11, and the data ends at 12.
    data.resize(static_cast<std::size_t>(align_up(data.size())), GAP_FILL);
    const ByteRange at = range_of(data.size(), bytes.size());
    if (at.end > U32_MAX)
      throw Failure("The NARC would grow past 4 GiB, more than its member table can address.");
    placed.push_back(at);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  data.resize(static_cast<std::size_t>(align_up(data.size())), GAP_FILL);
  return data;
}

// Keeps the chunks in their order and copies all but the data chunk whole, then corrects the
// table, the data chunk's size and the file size.
Bytes write_laid_out(ByteView file, const Narc& narc, const std::map<std::size_t, Bytes>& changes) {
  std::vector<ByteRange> placed;
  // Laid out before any chunk is written, because the table needs the new positions and may come
  // ahead of the data.
  const Bytes data = lay_out_data(file, narc, changes, placed);
  const std::uint64_t data_chunk_size = pos_add(CHUNK_HEAD_BYTES, data.size());
  if (data_chunk_size > U32_MAX)
    throw Failure("The NARC would grow past 4 GiB, more than its GMIF chunk can hold.");

  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(narc.chunks.front().bytes.begin));
  for (std::size_t c = 0; c < narc.chunks.size(); ++c) {
    const NarcChunk& chunk = narc.chunks[c];
    // The chunk's place in the new file, which differs from chunk.bytes.begin once a data chunk of
    // another size has gone before it.
    const std::size_t chunk_at = out.size();
    if (c == narc.data_chunk) {
      const ByteView head = slice(file, range_of(chunk.bytes.begin, CHUNK_HEAD_BYTES));
      out.insert(out.end(), head.begin(), head.end());
      put_u32le(out, chunk_at + 4, data_chunk_size);
      out.insert(out.end(), data.begin(), data.end());
      continue;
    }
    const ByteView bytes = slice(file, chunk.bytes);
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (c == narc.fat_chunk) {
      // Only the entries change; the member count in the chunk's head still holds, since members
      // are replaced but never added or removed.
      for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::size_t entry = chunk_at + static_cast<std::size_t>(FAT_HEAD_BYTES + FAT_ENTRY_BYTES * i);
        put_u32le(out, entry, placed[i].begin);
        put_u32le(out, entry + 4, placed[i].end);
      }
    }
  }
  // Bytes after the last chunk belong to no chunk but are counted in the file size, so they are
  // carried over.
  const ByteView tail = file.subspan(static_cast<std::size_t>(narc.chunks.back().bytes.end));
  out.insert(out.end(), tail.begin(), tail.end());
  if (out.size() > U32_MAX) throw Failure("The NARC would grow past 4 GiB, more than its header can state.");
  put_u32le(out, FILE_SIZE_AT, out.size());
  return out;
}

}  // namespace

bool begins_with_narc(ByteView file) {
  return begins_with(file, NARC_MAGIC);
}

Narc read_narc(ByteView file) {
  check_header(file);
  Narc narc;
  narc.chunks = read_chunks(file);
  narc.fat_chunk = find_chunk(narc.chunks, "BTAF", "the members' table");
  narc.data_chunk = find_chunk(narc.chunks, "GMIF", "the members' bytes");
  const ByteRange gmif = narc.chunks[narc.data_chunk].bytes;
  // Skips the chunk's 8-byte head. read_chunks refuses shorter chunks, so the start cannot pass
  // the end.
  narc.data = {gmif.begin + CHUNK_HEAD_BYTES, gmif.end};
  narc.members = read_members(file, narc.chunks[narc.fat_chunk], narc.data.end - narc.data.begin);
  check_no_overlap(narc.members);
  return narc;
}

// Returns a copy that does not depend on `file`. An index past the table throws std::out_of_range,
// not Failure.
Bytes narc_member(ByteView file, const Narc& narc, std::size_t index) {
  const ByteRange m = narc.members.at(index);
  const ByteView bytes = slice(file, range_of(narc.data.begin + m.begin, m.end - m.begin));
  return Bytes(bytes.begin(), bytes.end());
}

// One replacement of another length, even a shorter one, makes the whole NARC be laid out anew.
// Indexes past the table count as fitting and are ignored, and with no changes the result is an
// exact copy of `file`.
Bytes write_narc(ByteView file, const Narc& narc, const std::map<std::size_t, Bytes>& changes) {
  const bool sizes_kept = std::all_of(changes.begin(), changes.end(), [&](const auto& change) {
    return change.first >= narc.members.size() ||
           change.second.size() == narc.members[change.first].end - narc.members[change.first].begin;
  });
  if (sizes_kept) return write_in_place(file, narc, changes);
  return write_laid_out(file, narc, changes);
}

// Gives one entry per member, in table order, whether or not it is a particle archive; `textures`
// is set only where the scan succeeds. Failure is caught per member, so one that does not scan
// does not end the listing.
std::vector<NarcMemberSummary> summarize_narc_members(ByteView file, const Narc& narc) {
  std::vector<NarcMemberSummary> out;
  out.reserve(narc.members.size());
  for (std::size_t i = 0; i < narc.members.size(); ++i) {
    const ByteRange m = narc.members[i];
    const ByteView bytes = slice(file, range_of(narc.data.begin + m.begin, m.end - m.begin));
    NarcMemberSummary summary{i, bytes.size(), std::nullopt};
    if (is_particle_archive(bytes)) {
      try {
        summary.textures = scan_texture_blocks(bytes).size();
      } catch (const Failure&) {
        // A member the scan refuses cannot be opened, so it is listed as no particle archive.
      }
    }
    out.push_back(summary);
  }
  return out;
}

}  // namespace quibor
