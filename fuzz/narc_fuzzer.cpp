// The NARC reader and writer on untrusted bytes: a NARC read and written back unchanged gives
// the same bytes, a member rewritten at its size changes only its own bytes, and a member that
// grows gives a NARC that reads again with every member and every other chunk as it was.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "archive/narc.h"
#include "fuzz_support.h"

using namespace quibor;

namespace {

ByteView chunk_bytes(ByteView file, const NarcChunk& chunk) {
  return file.subspan(static_cast<std::size_t>(chunk.bytes.begin),
                      static_cast<std::size_t>(chunk.bytes.end - chunk.bytes.begin));
}

void check_layout(ByteView file, const Narc& narc) {
  FUZZ_CHECK(narc.data.begin <= narc.data.end && narc.data.end <= file.size());
  for (const NarcChunk& chunk : narc.chunks)
    FUZZ_CHECK(chunk.bytes.begin < chunk.bytes.end && chunk.bytes.end <= file.size());
  for (const ByteRange& m : narc.members)
    FUZZ_CHECK(m.begin <= m.end && m.end <= narc.data.end - narc.data.begin);
  const auto summary = summarize_narc_members(file, narc);
  FUZZ_CHECK(summary.size() == narc.members.size());
}

void check_same_size_write(ByteView file, const Narc& narc, std::size_t index) {
  Bytes changed = narc_member(file, narc, index);
  FUZZ_CHECK(write_narc(file, narc, {{index, changed}}) == Bytes(file.begin(), file.end()));
  for (auto& b : changed) b = static_cast<std::uint8_t>(~b);
  const Bytes out = write_narc(file, narc, {{index, changed}});
  FUZZ_CHECK(out.size() == file.size());
  const std::uint64_t begin = narc.data.begin + narc.members[index].begin;
  const std::uint64_t end = narc.data.begin + narc.members[index].end;
  for (std::size_t i = 0; i < out.size(); ++i) FUZZ_CHECK((i >= begin && i < end) == (out[i] != file[i]));
}

void check_growing_write(ByteView file, const Narc& narc, std::size_t index) {
  Bytes grown = narc_member(file, narc, index);
  grown.push_back(0x5A);
  const Bytes out = write_narc(file, narc, {{index, grown}});
  Narc again;
  try {
    again = read_narc(out);
  } catch (const Failure& e) {
    std::fprintf(stderr, "rewritten NARC does not read: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(again.members.size() == narc.members.size() && again.chunks.size() == narc.chunks.size());
  for (std::size_t i = 0; i < narc.members.size(); ++i) {
    FUZZ_CHECK(again.members[i].begin % 4 == 0);
    FUZZ_CHECK(narc_member(out, again, i) == (i == index ? grown : narc_member(file, narc, i)));
  }
  for (std::size_t c = 0; c < narc.chunks.size(); ++c) {
    if (c == narc.fat_chunk || c == narc.data_chunk) continue;
    const ByteView before = chunk_bytes(file, narc.chunks[c]);
    const ByteView after = chunk_bytes(out, again.chunks[c]);
    FUZZ_CHECK(std::equal(before.begin(), before.end(), after.begin(), after.end()));
  }
  FUZZ_CHECK(write_narc(out, again, {}) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView file(data, size);
  Narc narc;
  try {
    narc = read_narc(file);
  } catch (const Failure& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
    return 0;
  }
  FUZZ_CHECK(begins_with_narc(file));
  check_layout(file, narc);
  FUZZ_CHECK(write_narc(file, narc, {}) == Bytes(file.begin(), file.end()));
  if (narc.members.empty()) return 0;
  // The member to change comes from the input, so every member gets its turn.
  const std::size_t index = size % narc.members.size();
  check_same_size_write(file, narc, index);
  check_growing_write(file, narc, index);
  return 0;
}
