#pragma once
// In-place writes behind a rollback journal, as SQLite keeps one: the old bytes of the ranges
// about to change and a checksum are written beside the target and flushed, then the ranges are
// written in place and flushed, then the journal is removed. A kill at any moment leaves the old
// file or the new; the next read of the file puts the old bytes back from a journal left behind.
// Only the file layer calls these; everyone else goes through file_io.h.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/bytes.h"
#include "archive/file_io.h"

namespace quibor {

// The journal of `target`: ".NAME.quibor-journal" in the same folder.
std::string journal_path(const std::string& target);

// Writes `parts` over the existing regular file `path` through its own inode (so its other
// names, its owner and its permission bits stay), then makes it `new_size` bytes long: only the
// blocks of the parts that differ from the file, and the file's end when the size changes.
// `shown` names the file in failures. Throws Failure; the file is then as it was, or as written
// with its journal left for the next open (the sentence says so).
void write_in_place_journaled(const std::string& shown, const std::string& path, std::uint64_t new_size,
                              const std::vector<FilePart>& parts, Sync sync);

// Puts back the old bytes from a journal `path` left behind (a save was stopped), then removes
// the journal. Gives the sentence that says what happened, or "" when there was no journal (or
// only one cut short before the file was touched, which is removed). A journal that does not
// check out is left alone, and so is the file; the sentence says so.
std::string roll_back_journal(const std::string& path);

}  // namespace quibor
