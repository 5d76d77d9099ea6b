#pragma once
// Whole files in and out. Writing checks it can finish before it touches the target's bytes.
#include <compare>
#include <cstdint>
#include <functional>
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

// Bytes [begin, end) of a file.
struct FileRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Writes `bytes` as the new contents of `path`, a file read earlier whose bytes outside `ranges`
// are those of `bytes` (a ROM image saved over itself): an existing regular file of that size
// gets only the parts of `ranges` that differ, written in place behind a rollback journal, so
// that a kill at any moment leaves the old file or the new. Any other target is written as
// write_whole_file writes it. Throws Failure as write_whole_file does.
void write_changed_ranges(const std::string& path, ByteView bytes, const std::vector<FileRange>& ranges);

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

// From now on SIGINT, SIGTERM, SIGHUP and SIGXFSZ (SIGINT and SIGTERM on Windows) remove the
// temporary files of the writes under way (the journal of an in-place write stays, to roll it
// back at the next open), name on standard error each file that was not written, after
// `program`, and end the program as the signal ends it (status 130 for SIGINT).
void remove_temporaries_on_stop_signals(const char* program);

// Flushes to the disk everything written with Sync::later on the file system that holds
// `folder`. Throws Failure naming the folder when the disk reports an error.
void sync_written(const std::string& folder);

// Which file a path names, the same for every name of it (links, other hard links).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the existing file `path` names, symbolic links followed; nothing when there
// is no such file or it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::string& path);

// What changes when a file is written or replaced: its size, the time of its last write to the
// system's finest unit, and which file it is.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  FileIdentity identity;
  bool operator==(const FileVersion&) const = default;
};

// The version of the existing file `path` names, links followed; nothing when there is no such
// file or it cannot be looked at.
std::optional<FileVersion> file_version(const std::string& path);

// Creates `path` and its missing parents; an existing folder is no error. Throws Failure.
void make_folders(const std::string& path);

}  // namespace quibor
