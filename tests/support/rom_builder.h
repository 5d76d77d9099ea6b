#pragma once
// Builds DS ROM images in memory for tests: a 512-byte header with its CRC, the file name table
// built from the paths given (directories made on the way, ids in the order the tree is walked
// level by level), the file allocation table, then the overlays and the files in id order at a
// chosen alignment with a chosen fill. Any FAT entry, the whole FNT and its stated size can be
// given instead, for broken images.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/bytes.h"

namespace quibor::testing {

class RomBuilder {
 public:
  // A file at `path` ("a/0/2/9"); missing directories are made, in the order first named.
  RomBuilder& file(const std::string& path, Bytes bytes);
  // A directory with nothing in it (yet).
  RomBuilder& directory(const std::string& path);
  // An overlay: a file whose id comes before every named file's, with no name.
  RomBuilder& overlay(Bytes bytes);
  // Files start at multiples of `n` (1: packed); gaps are filled with `fill`.
  RomBuilder& alignment(std::size_t n, std::uint8_t fill = 0xFF);
  // FAT entry `id` as given instead of where that file was put.
  RomBuilder& entry(std::uint32_t id, std::uint32_t start, std::uint32_t end);
  // This FNT instead of the one built from the paths (the FAT still follows the files).
  RomBuilder& names_table(Bytes fnt);
  // The header states this FNT size instead of the real one.
  RomBuilder& stated_fnt_size(std::uint32_t size);

  // Where things lie in the built image.
  struct Layout {
    ByteRange fnt;
    ByteRange fat;
    std::vector<ByteRange> files;                  // by file id, where each was put
    std::map<std::string, std::uint32_t> ids;      // file id by path
    std::map<std::string, std::uint16_t> dir_ids;  // directory id by path, "" for the root
  };
  Layout layout() const;
  Bytes build() const;

 private:
  struct Node {
    std::string name;
    std::size_t parent = 0;
    std::vector<std::pair<bool, std::size_t>> children;  // (is a directory, index)
  };
  struct File {
    std::string name;
    Bytes bytes;
  };
  // The directory tree in id order, the files' bytes in id order and the FNT built from them.
  struct Tree {
    std::vector<std::size_t> dirs;  // node index by directory id - 0xF000
    std::vector<const Bytes*> files;
    Bytes fnt;
    Layout layout;
  };
  std::size_t directory_node(const std::string& path);
  std::string path_of(std::size_t node) const;
  Tree tree() const;

  std::vector<Node> nodes_ = {Node{}};
  std::vector<File> files_;
  std::vector<Bytes> overlays_;
  std::size_t alignment_ = 0x200;
  std::uint8_t fill_ = 0xFF;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> entries_;
  std::optional<Bytes> fnt_;
  std::optional<std::uint32_t> stated_fnt_size_;
};

// Sets the header CRC at 0x15E to match header bytes 0x000-0x15D.
void fix_header_crc(Bytes& image);

}  // namespace quibor::testing
