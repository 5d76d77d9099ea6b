#pragma once
// Whole files in and out. Writing checks it can finish before it touches the target's bytes.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"

namespace quibor {

// No input is read past this: above the largest DS ROM image (512 MiB), so a device or a
// hostile file cannot make us read until memory runs out.
inline constexpr std::uint64_t MAX_INPUT_BYTES = std::uint64_t{1} << 30;

// All bytes of the regular file at `path`. A pipe, a device or a folder is refused without being
// opened (a pipe with no writer would block), and so is a file of more than MAX_INPUT_BYTES.
// A save of the file that was stopped half-way is rolled back first from its journal, and said
// (set_journal_listener). Throws Failure naming the path and the reason.
Bytes read_whole_file(const std::string& path);

// Which file a path names, the same for every name of it (links, other hard links).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What changes when a file is written or replaced: its size, the time of its last write to the
// system's finest unit, and which file it is.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  FileIdentity identity;
  bool operator==(const FileVersion&) const = default;
};

// Bytes of a file, shared by whoever holds them: a copy in memory, or the system's mapping of
// the file. The view stays valid while any copy of this is held.
class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(Bytes bytes);  // NOLINT(google-explicit-constructor): a copy is the plain case
  SharedBytes(std::shared_ptr<const void> owner, ByteView view) : owner_(std::move(owner)), view_(view) {}
  ByteView view() const { return view_; }
  // Read from a file: the file's version as it was opened, after any roll-back of a journal.
  std::optional<FileVersion> version;

 private:
  std::shared_ptr<const void> owner_;
  ByteView view_;
};

// The bytes of the regular file at `path`, read into memory, with read_whole_file's checks, its
// roll-back of a journal left behind and its sentences.
SharedBytes read_shared_file(const std::string& path);

// From this size on map_shared_file maps a file instead of reading it: a ROM image opened for
// one archive then costs the pages of that archive and its tables, not the whole image.
inline constexpr std::uint64_t MAP_FROM_BYTES = std::uint64_t{4} << 20;

// read_shared_file, but a file of MAP_FROM_BYTES or more is mapped (read as it is looked at)
// where the system allows it without locking the file (not on Windows). Only for short runs:
// a mapping shows every later write into the file, ours (made through the journal with the
// file's size kept) and another program's, and one cut short ends the process by SIGBUS when
// its lost pages are touched. A program that keeps files open for long reads them instead.
SharedBytes map_shared_file(const std::string& path);

// All bytes of standard input, up to MAX_INPUT_BYTES (a file redirected into it is refused by
// its size before a byte is read). Refused when standard input is a terminal, where a person
// would have to type the bytes. Throws Failure naming standard input and the reason.
Bytes read_standard_input();

// The first `count` bytes of the regular file at `path` (fewer when it is shorter); nothing for
// a file that is missing, unreadable or not a regular file. Never blocks.
Bytes read_file_head(const std::string& path, std::size_t count);

// When a written file is flushed to the disk: before write_whole_file returns, or by one
// sync_written after a batch of files (a file cut short by a crash before it is then possible).
enum class Sync { now, later };

// Replaces the contents of `path` by `bytes`. A new file, or a plain file of our own with no
// other hard link in a folder we may write, is replaced by a temporary file in the same folder,
// flushed, then renamed over it, keeping its permission bits; on failure the old file is as it
// was and no temporary file is left. Any other existing file (another owner, other hard links, a
// folder that refuses new files, a device, a pipe) is written in place, keeping its owner, links
// and permission bits; for a plain file the room for the new size is made sure of first, so
// that a full disk fails before the old bytes are touched. A symbolic link is followed (its
// target is written, the link stays). A read-only file is refused untouched ("fx.spa is
// read-only."), as the shell's ">" refuses it. Throws Failure naming the path and the reason,
// ending in "the file may be damaged" when an in-place write stopped part-way.
void write_whole_file(const std::string& path, ByteView bytes, Sync sync = Sync::now);

// New bytes of a file at `offset`.
struct FilePart {
  std::uint64_t offset = 0;
  ByteView bytes;
};

// Writes `parts` over `path`, an existing regular file of `size` bytes read earlier whose other
// bytes stay as they are (a ROM image saved over itself): only the 512-byte blocks of the parts
// that differ from the file are written, in place behind a rollback journal, so that a kill at
// any moment leaves the old file or the new. False, with nothing written, for any other target
// (another size, not a regular file, read-only): the caller writes it with write_whole_file,
// which says what is wrong. Throws Failure as write_whole_file does.
bool write_parts_in_place(const std::string& path, std::uint64_t size, const std::vector<FilePart>& parts);

// Where the sentence of a read that first put back the old bytes of a stopped save goes (see
// read_whole_file): to `listener` when one is set, else kept for take_journal_notices.
void set_journal_listener(std::function<void(const std::string&)> listener);
std::vector<std::string> take_journal_notices();

// For tests: in-place writes stop, as a kill would stop them, after the journal is written,
// after half of the ranges, or after all of them (before the journal is removed), by throwing
// InPlaceStopped.
enum class InPlaceStop { never, after_journal, after_half, after_all };
struct InPlaceStopped {};
void stop_in_place_writes(InPlaceStop at);

// From now on SIGINT, SIGTERM, SIGHUP, SIGXFSZ and SIGBUS (SIGINT and SIGTERM on Windows) remove
// the temporary files of the writes under way (the journal of an in-place write stays, to roll
// it back at the next open), name on standard error each file that was not written, after
// `program`, and end the program as the signal ends it (status 130 for SIGINT). SIGBUS, a mapped
// file cut short by another program while it was read, is said first.
void remove_temporaries_on_stop_signals(const char* program);

// Flushes to the disk everything written with Sync::later on the file system that holds
// `folder`. Throws Failure naming the folder when the disk reports an error.
void sync_written(const std::string& folder);

// The identity of the existing file `path` names, symbolic links followed; nothing when there
// is no such file or it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::string& path);

// The version of the existing file `path` names, links followed; nothing when there is no such
// file or it cannot be looked at.
std::optional<FileVersion> file_version(const std::string& path);

// Creates `path` and its missing parents; an existing folder is no error. Throws Failure.
void make_folders(const std::string& path);

}  // namespace quibor
