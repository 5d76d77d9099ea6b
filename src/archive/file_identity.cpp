/*
 * Builds a file's identity from stat's device and inode numbers; any stat error yields nothing.
 */
#include "archive/file_identity.h"

#include <sys/stat.h>

namespace quibor {

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace quibor
