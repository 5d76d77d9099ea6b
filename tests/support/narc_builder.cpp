/*
 * Assembles a NARC file from members, names and layout options collected through chained calls.
 * Building changes nothing in the builder, so it can be repeated or continued with more members.
 * Member data and the FAT are produced in one pass, then wrapped as chunks behind the header,
 * whose size field is filled in last. The offset queries compute the same layout without building,
 * so a change to the layout must be made in both.
 */
#include "support/narc_builder.h"

#include <algorithm>
#include <tuple>

namespace quibor::testing {
namespace {

constexpr std::size_t HEADER_BYTES = 16;
constexpr std::size_t CHUNK_HEAD_BYTES = 8;

void put_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The size written includes the 8-byte head, so a body of 8 bytes gives 16.
void put_chunk(Bytes& out, const char* magic, const Bytes& body) {
  out.insert(out.end(), magic, magic + 4);
  put_u32(out, CHUNK_HEAD_BYTES + body.size());
  out.insert(out.end(), body.begin(), body.end());
}

// With alignment 4, 5 becomes 8 and 8 stays 8. The alignment must not be zero, which is why the
// setter raises 0 to 1.
std::size_t round_up(std::size_t pos, std::size_t alignment) {
  return (pos + alignment - 1) / alignment * alignment;
}

}  // namespace

// One root record: its list at offset 4, first file 0, one directory. The chunk's head brings
// these 8 bytes to 16.
Bytes empty_names_table() {
  return {4, 0, 0, 0, 0, 0, 1, 0};
}

NarcBuilder& NarcBuilder::member(Bytes bytes) {
  members_.push_back(std::move(bytes));
  return *this;
}

NarcBuilder& NarcBuilder::alignment(std::size_t n, std::uint8_t fill) {
  alignment_ = std::max<std::size_t>(n, 1);
  fill_ = fill;
  return *this;
}

NarcBuilder& NarcBuilder::names(std::optional<Bytes> body) {
  names_ = std::move(body);
  return *this;
}

// Changes what the FAT says, not where the bytes go. A later call for the same member replaces the
// earlier one, and an index without a member has no effect.
NarcBuilder& NarcBuilder::entry(std::size_t i, std::uint32_t start, std::uint32_t end) {
  entries_[i] = {start, end};
  return *this;
}

// One member and the default names give 16 + 8 + 4 + 8 + 16 + 8 = 60.
std::uint64_t NarcBuilder::data_offset() const {
  return HEADER_BYTES + CHUNK_HEAD_BYTES + 4 + 8 * members_.size() +
         (names_ ? CHUNK_HEAD_BYTES + names_->size() : 0) + CHUNK_HEAD_BYTES;
}

// Where the bytes really lie, whatever entry() was given. Members of 5 and 3 bytes at alignment 4
// put member 1 at 8. `i` must not exceed the number of members.
std::uint64_t NarcBuilder::member_start(std::size_t i) const {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < i; ++k) pos = round_up(pos, alignment_) + members_[k].size();
  return round_up(pos, alignment_);
}

Bytes NarcBuilder::build() const {
  Bytes data;
  Bytes fat;
  put_u16(fat, static_cast<std::uint32_t>(members_.size()));
  put_u16(fat, 0);
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // Padding goes in before the start is taken, so gaps belong to no member.
    data.resize(round_up(data.size(), alignment_), fill_);
    std::uint64_t start = data.size();
    data.insert(data.end(), members_[i].begin(), members_[i].end());
    std::uint64_t end = data.size();
    if (const auto it = entries_.find(i); it != entries_.end()) std::tie(start, end) = it->second;
    put_u32(fat, start);
    put_u32(fat, end);
  }
  data.resize(round_up(data.size(), alignment_), fill_);

  // The last four zeros hold the place of the file size, which is not known until the chunks are
  // written.
  Bytes out = {'N', 'A', 'R', 'C', 0xFE, 0xFF, 0x00, 0x01, 0, 0, 0, 0};
  put_u16(out, HEADER_BYTES);
  put_u16(out, names_ ? 3 : 2);
  put_chunk(out, "BTAF", fat);
  if (names_) put_chunk(out, "BTNF", *names_);
  put_chunk(out, "GMIF", data);
  const std::size_t size = out.size();
  for (int i = 0; i < 4; ++i)
    out[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  return out;
}

Bytes as_particle_archive(Bytes spa) {
  static const char MAGIC[] = " APS12_1";
  // Overwrites up to 8 bytes in place, without the string's terminating null, so the length and
  // all later offsets stay as they were.
  std::copy(MAGIC, MAGIC + std::min<std::size_t>(8, spa.size()), spa.begin());
  return spa;
}

}  // namespace quibor::testing
