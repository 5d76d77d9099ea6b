#pragma once
// The containers a process has read: a NARC or ROM image named by many operands is read once.
// An entry holds while the file keeps its identity, size and time of change; a file this process
// writes is forgotten, so the next read sees the new bytes. Past MAX_KEPT_BYTES the oldest entries
// go (their holders keep them alive), so a command over many large images keeps only the latest.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "archive/file_io.h"
#include "archive/location.h"

namespace quibor {

inline constexpr std::uint64_t MAX_KEPT_BYTES = std::uint64_t{1} << 30;

class Workspace {
 public:
  // How a file is read: into memory (read_shared_file), or mapped where it is large
  // (map_shared_file), for short runs only; tests count the reads through it.
  using Reader = std::function<SharedBytes(const std::string&)>;
  explicit Workspace(Reader read = read_shared_file) : read_(std::move(read)) {}

  // The container at `path`, its `version` the file's as it was read. A NARC or ROM
  // image is kept for the next call; a plain file is read each time (an archive is opened
  // once, and thousands of them need not stay in memory). Throws Failure for a file that
  // cannot be read.
  std::shared_ptr<const Container> read(const std::string& path);

  // Drops what is kept of `path`, after it was written.
  void forget(const std::string& path);

 private:
  struct Entry {
    FileVersion stamp;
    std::shared_ptr<const Container> container;
    std::uint64_t order = 0;  // when it was read
  };
  void make_room(std::uint64_t bytes);

  Reader read_;
  std::map<FileIdentity, Entry> kept_;
  std::uint64_t reads_ = 0;
};

}  // namespace quibor
