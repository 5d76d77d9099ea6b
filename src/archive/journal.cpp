#include "archive/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive/file_system.h"
#include "archive/stop_signals.h"
#include "archive/utf8_path.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::File;
using platform::Kind;
using platform::Status;

// Layout: HEAD_MAGIC, the file's old size, its new size, the range count, then each range as
// its offset, its length and its old bytes; then, written and flushed after all of that, the
// checksum of everything before it and COMMIT_MAGIC. A journal without its commit was cut
// short before the file was touched.
constexpr char HEAD_MAGIC[8] = {'Q', 'B', 'R', 'J', 'R', 'N', 'L', '1'};
constexpr char COMMIT_MAGIC[8] = {'Q', 'B', 'R', 'J', 'D', 'O', 'N', 'E'};
constexpr std::size_t WORD = 8;
constexpr std::size_t TRAILER = 2 * WORD;
// The file is compared, journalled and written by blocks of this many bytes.
constexpr std::uint64_t BLOCK = 512;
constexpr std::size_t COMPARE_CHUNK = std::size_t{1} << 20;

InPlaceStop stop_at = InPlaceStop::never;

std::string failure_text(const std::string& verb, const std::string& path, int err) {
  return "Cannot " + verb + " \"" + path + "\": " + platform::error_text(err);
}

[[noreturn]] void fail(const std::string& verb, const std::string& path, int err) {
  throw Failure(failure_text(verb, path, err) + ".");
}

// For a write that stopped after the file was touched: the journal puts it back.
[[noreturn]] void fail_journaled(const std::string& path, int err) {
  throw Failure(failure_text("write", path, err) +
                "; its old bytes are kept in a journal beside it and are put back when it is opened next.");
}

void put_word(Bytes& out, std::uint64_t v) {
  for (std::size_t i = 0; i < WORD; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t get_word(ByteView in, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < WORD; ++i) v |= std::uint64_t{in[at + i]} << (8 * i);
  return v;
}

// FNV-1a, 64 bits: enough to tell a journal the disk damaged from a good one.
std::uint64_t checksum(ByteView bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

struct OldRange {
  std::uint64_t offset = 0;
  Bytes old;  // the file's bytes there (fewer than the range where the file ended)
  std::uint64_t length = 0;
  ByteView fresh;        // the new bytes there
  std::size_t part = 0;  // of which part they come
};

// The blocks of `part` where the file's bytes differ from it, joined into ranges, with the
// file's bytes there. Past the file's end everything differs (and has no old bytes).
void add_differences(File& file, std::uint64_t old_size, const FilePart& part, std::size_t which,
                     std::vector<OldRange>& out, const std::string& shown) {
  const ByteView bytes = part.bytes;
  Bytes chunk;
  for (std::uint64_t done = 0; done < bytes.size();) {
    const std::uint64_t at = part.offset + done;
    const std::uint64_t n = std::min<std::uint64_t>(COMPARE_CHUNK, bytes.size() - done);
    const std::uint64_t readable = at < old_size ? std::min(n, old_size - at) : 0;
    chunk.resize(static_cast<std::size_t>(readable));
    if (readable > 0) {
      if (const int err = platform::read_at(file, at, chunk)) fail("read", shown, err);
    }
    for (std::uint64_t b = 0; b < n; b += BLOCK) {
      const std::uint64_t len = std::min<std::uint64_t>(BLOCK, n - b);
      const std::uint64_t have = b < readable ? std::min(len, readable - b) : 0;
      const ByteView fresh = bytes.subspan(static_cast<std::size_t>(done + b), static_cast<std::size_t>(len));
      const bool differs = have < len || std::memcmp(chunk.data() + b, fresh.data(), fresh.size()) != 0;
      if (!differs) continue;
      if (out.empty() || out.back().part != which || out.back().offset + out.back().length != at + b)
        out.push_back({at + b, {}, 0, fresh.first(0), which});
      OldRange& r = out.back();
      r.old.insert(r.old.end(), chunk.begin() + static_cast<std::ptrdiff_t>(b),
                   chunk.begin() + static_cast<std::ptrdiff_t>(b + have));
      r.length += len;
      r.fresh = ByteView(r.fresh.data(), static_cast<std::size_t>(r.length));
    }
    done += n;
  }
}

Bytes journal_body(std::uint64_t old_size, std::uint64_t new_size, const std::vector<OldRange>& ranges) {
  Bytes out(HEAD_MAGIC, HEAD_MAGIC + WORD);
  put_word(out, old_size);
  put_word(out, new_size);
  put_word(out, ranges.size());
  for (const OldRange& r : ranges) {
    put_word(out, r.offset);
    put_word(out, r.old.size());
    out.insert(out.end(), r.old.begin(), r.old.end());
  }
  return out;
}

std::string parent_of(const std::string& path) {
  const fs::path parent = utf8_path(path).parent_path();
  return parent.empty() ? "." : utf8_text(parent);
}

void stop_if(InPlaceStop here) {
  if (stop_at == here) throw InPlaceStopped{};
}

// Writes the journal: its body, flushed, then the commit, flushed, and the folder flushed so the
// journal's name is on the disk before the file is touched. False, with nothing written, when
// the folder refuses new files.
bool write_journal(const std::string& shown, const std::string& journal, ByteView body) {
  File file;
  if (const int err = platform::open_file(journal, Access::create_new, file)) {
    if (err == EACCES || err == EPERM || err == EROFS) return false;
    fail("write the journal of", shown, err);
  }
  Bytes trailer;
  put_word(trailer, checksum(body));
  trailer.insert(trailer.end(), COMMIT_MAGIC, COMMIT_MAGIC + WORD);
  int err = platform::write_all(file, body);
  if (err == 0) err = platform::flush(file);
  if (err == 0) err = platform::write_all(file, trailer);
  if (err == 0) err = platform::flush(file);
  if (err == 0) err = platform::close(file);
  if (err != 0) {
    platform::close(file);
    platform::remove_file(journal);
    fail("write the journal of", shown, err);
  }
  platform::flush_folder(parent_of(journal));
  return true;
}

// Where no journal can go (a folder that refuses new files), the ranges are written all the same,
// as a program without one would; a stop part-way may then leave the file damaged.
[[noreturn]] void fail_damaged(const std::string& path, int err) {
  throw Failure(failure_text("write", path, err) + "; the file may be damaged.");
}

}  // namespace

void stop_in_place_writes(InPlaceStop at) {
  stop_at = at;
}

std::string journal_path(const std::string& target) {
  const fs::path p = utf8_path(target);
  return utf8_text(p.parent_path() / utf8_path("." + utf8_text(p.filename()) + ".quibor-journal"));
}

void write_in_place_journaled(const std::string& shown, const std::string& path, std::uint64_t new_size,
                              const std::vector<FilePart>& parts, Sync sync) {
  File file;
  if (const int err = platform::open_file(path, Access::write, file)) fail("write", shown, err);
  Status old;
  if (const int err = platform::status_of(file, old)) fail("write", shown, err);
  File reader;
  if (const int err = platform::open_file(path, Access::read, reader)) fail("read", shown, err);
  std::vector<OldRange> changes;
  for (std::size_t i = 0; i < parts.size(); ++i)
    add_differences(reader, old.size, parts[i], i, changes, shown);
  const bool resized = old.size != new_size;
  if (changes.empty() && !resized) return;  // nothing differs: nothing to write
  const std::string journal = journal_path(path);
  const PendingWrite pending("", shown);
  const bool journaled = write_journal(shown, journal, journal_body(old.size, new_size, changes));
  const auto failed = [&](int err) {
    if (journaled) fail_journaled(shown, err);
    fail_damaged(shown, err);
  };
  // The room is made after the journal, which puts the old size back should the growth stop.
  if (const int err = platform::reserve(file, new_size, old)) {
    if (journaled) platform::remove_file(journal);
    fail("write", shown, err);
  }
  stop_if(InPlaceStop::after_journal);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i == changes.size() / 2 && i > 0) stop_if(InPlaceStop::after_half);
    const OldRange& r = changes[i];
    if (const int err = platform::write_at(file, r.offset, r.fresh)) failed(err);
  }
  if (resized) {
    if (const int err = platform::set_size(file, new_size)) failed(err);
  }
  // Flushed even for Sync::later when journaled: the journal may only go once the new bytes are
  // on the disk.
  if (journaled || sync == Sync::now) {
    if (const int err = platform::flush(file)) failed(err);
  }
  if (const int err = platform::close(file)) failed(err);
  stop_if(InPlaceStop::after_all);
  if (!journaled) return;
  platform::remove_file(journal);
  platform::flush_folder(parent_of(journal));
}

std::string roll_back_journal(const std::string& path) {
  const std::string journal = journal_path(path);
  Status st;
  if (platform::status_of(journal, st) != 0 || st.kind != Kind::regular) return "";
  const std::string left = "A save of \"" + path + "\" was stopped half-way; ";
  const std::string alone = "the file and its journal \"" + journal +
                            "\" were left as they are: look at both, then remove the journal.";
  Bytes data;
  try {
    data = read_whole_file(journal);
  } catch (const Failure& e) {
    return left + "its journal cannot be read (" + e.what() + "); " + alone;
  }
  const bool committed = data.size() >= 4 * WORD + TRAILER &&
                         std::memcmp(data.data() + data.size() - WORD, COMMIT_MAGIC, WORD) == 0;
  if (!committed) {
    // Cut short before its commit: the file was never touched.
    platform::remove_file(journal);
    return "";
  }
  const ByteView body(data.data(), data.size() - TRAILER);
  const auto bad = [&] { return left + "its journal does not check out; " + alone; };
  if (std::memcmp(body.data(), HEAD_MAGIC, WORD) != 0 || get_word(data, body.size()) != checksum(body))
    return bad();
  const std::uint64_t old_size = get_word(body, WORD);
  const std::uint64_t count = get_word(body, 3 * WORD);
  struct Part {
    std::uint64_t offset;
    ByteView old;
  };
  std::vector<Part> parts;
  std::size_t at = 4 * WORD;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (body.size() - at < 2 * WORD) return bad();
    const std::uint64_t offset = get_word(body, at), length = get_word(body, at + WORD);
    at += 2 * WORD;
    if (length > body.size() - at || offset > old_size || length > old_size - offset) return bad();
    parts.push_back({offset, body.subspan(at, static_cast<std::size_t>(length))});
    at += static_cast<std::size_t>(length);
  }
  if (at != body.size()) return bad();
  File file;
  if (const int err = platform::open_file(path, Access::write, file))
    return left + "its old bytes cannot be put back (" + platform::error_text(err) + "); " + alone;
  int err = 0;
  for (const Part& p : parts) {
    if (err == 0) err = platform::write_at(file, p.offset, p.old);
  }
  if (err == 0) err = platform::set_size(file, old_size);
  if (err == 0) err = platform::flush(file);
  if (err == 0) err = platform::close(file);
  if (err != 0)
    return left + "its old bytes cannot be put back (" + platform::error_text(err) + "); " + alone;
  platform::remove_file(journal);
  platform::flush_folder(parent_of(journal));
  return left + "its old bytes were put back from the journal, so it is as it was before that save.";
}

}  // namespace quibor
