#pragma once
// The few file primitives the file layer is built on, one implementation per system
// (file_system_posix.cpp, file_system_windows.cpp). Paths are UTF-8. Every call gives back 0 or
// the error as an errno value (ENOENT, EACCES, ENOSPC, ...), so that the checks and the texts
// above are the same on every system. Only the file layer includes this header.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "archive/bytes.h"
#include "archive/file_io.h"

namespace quibor::platform {

// 0, or an errno value.
using Error = int;

// The sentence part for an error ("No such file or directory").
std::string error_text(Error err);

enum class Kind { missing, regular, folder, other };

// What the file layer needs to know of a file.
struct Status {
  Kind kind = Kind::missing;
  std::uint64_t size = 0;
  std::uint64_t links = 1;
  // Owned by this process's user, so a new file put in its place keeps the owner.
  bool ours = true;
  FileIdentity identity;
  // The system's own bits for copy_permissions (permission bits and group on POSIX).
  std::uint32_t mode = 0;
  std::uint32_t group = 0;
  std::uint64_t allocated = 0;  // bytes the file holds on the disk
  std::int64_t modified = 0;    // the last write, in the system's finest unit
};

// An open file, closed when it leaves scope.
class File {
 public:
  File() = default;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  bool is_open() const { return handle_ != INVALID; }
  std::intptr_t handle() const { return handle_; }

  static constexpr std::intptr_t INVALID = -1;

 private:
  std::intptr_t handle_ = INVALID;
};

enum class Access {
  read,             // an existing file; a pipe without a writer does not block
  write,            // an existing file, its bytes kept
  write_truncated,  // an existing file or device, emptied; a pipe without a reader fails
  create_new,       // a new file, refused when the name exists
};

Error open_file(const std::string& path, Access access, File& out);

// A read-only view of a file's bytes as the system maps them, so that only the pages looked at
// are read from the disk; unmapped when it leaves scope. It stays valid after the file is closed.
class Mapping {
 public:
  Mapping() = default;
  Mapping(Mapping&& other) noexcept { take(other); }
  Mapping& operator=(Mapping&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { release(); }
  ByteView bytes() const { return {data_, size_}; }

 private:
  friend Error map_file(File& file, std::uint64_t size, Mapping& out);
  void release();
  void take(Mapping& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    section_ = std::exchange(other.section_, File::INVALID);
  }
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::intptr_t section_ = File::INVALID;  // the system's mapping object, where it has one
};

// Maps the first `size` bytes (above 0, at most the file's size) of a file opened for reading.
Error map_file(File& file, std::uint64_t size, Mapping& out);
// Whether whole-file reads map large files. Not on Windows, where a file with a view mapped
// cannot be removed or replaced, by this program or any other, while the view is held.
extern const bool MAPS_WHOLE_FILES;

// Standard input as a file of its own (closing it leaves standard input open), and whether it
// is a terminal.
Error open_standard_input(File& out, bool& terminal);

// A new file beside `target` (same folder) with a name no other file has, ".NAME.quibor-" and
// six letters or digits; its name in `name`.
Error create_temp_beside(const std::string& target, File& out, std::string& name);

// The status of an open file, or of the file a path names (links followed; a missing file is
// Kind::missing with 0).
Error status_of(const File& file, Status& out);
Error status_of(const std::string& path, Status& out);

// Reads up to `into.size()` bytes at the current position; `got` is 0 at the end.
Error read_some(File& file, std::span<std::uint8_t> into, std::size_t& got);
// Reads exactly `into.size()` bytes at `offset`; EIO when the file is shorter.
Error read_at(File& file, std::uint64_t offset, std::span<std::uint8_t> into);
// Writes all bytes at the current position, or at `offset`.
Error write_all(File& file, ByteView bytes);
Error write_at(File& file, std::uint64_t offset, ByteView bytes);
Error set_size(File& file, std::uint64_t size);
// Makes sure `size` bytes fit in the file before its bytes are touched (`old` is its status);
// on failure the file is as it was.
Error reserve(File& file, std::uint64_t size, const Status& old);
// Flushes the file's bytes to the disk.
Error flush(File& file);
// Closes now and gives the error of the close.
Error close(File& file);

// Gives a freshly created file the permission bits of `old`, or those of a new file when `old`
// is null.
Error copy_permissions(File& file, const Status* old);

// Puts the closed file `from` in the place of `to` at once: a reader sees the old file or the
// new, never a part. `to` may exist.
Error replace(const std::string& from, const std::string& to);
Error remove_file(const std::string& path);

// 0 when the existing file at `path` may be written; EACCES when it is read-only (no write bit
// for anyone on POSIX, even for root, or not writable by this process; the read-only attribute
// on Windows), EROFS on a read-only file system.
Error may_write(const std::string& path);

// The path that symbolic links lead to, which need not exist yet.
Error follow_links(const std::string& path, std::string& out);

// Whether flush_file_system flushes what was written without flush; where not, each file is
// flushed as it is written.
extern const bool CAN_FLUSH_FILE_SYSTEM;
// Makes the renames in `folder` durable, where the system needs it; errors are ignored.
void flush_folder(const std::string& folder);
// Flushes everything written on the file system that holds `folder`.
Error flush_file_system(const std::string& folder);

}  // namespace quibor::platform
