#pragma once
// Which file a path names, so that two paths (links, hard links, "a/../b") can be told to be one
// file without comparing every pair.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quibor {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>()(id.inode * 31u + id.device);
  }
};

// The identity of the existing file `path` leads to (symbolic links followed), or nothing when
// there is no such file or it cannot be looked at. One stat call.
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace quibor
