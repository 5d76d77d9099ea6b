#pragma once
// Whole files in and out. Writing never leaves a half-written file in place of the target.
#include <stdexcept>
#include <string>

#include "archive/bytes.h"

namespace quibor {

// A file that cannot be read or written; what() names the path and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// All bytes of the file at `path`. Throws FileError.
Bytes read_whole_file(const std::string& path);

// Replaces the contents of `path` by `bytes`: a temporary file in the target's folder, flushed,
// then renamed over the target, keeping the old file's permission bits. A symbolic link is
// followed (its target is replaced, the link stays). An existing target that is not a regular
// file (a device, a pipe) is written in place. On failure the old file is as it was, no
// temporary file is left, and FileError is thrown.
void write_file_atomic(const std::string& path, ByteView bytes);

// Creates `path` and its missing parents; an existing folder is no error. Throws FileError.
void make_folders(const std::string& path);

}  // namespace quibor
