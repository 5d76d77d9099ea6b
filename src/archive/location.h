#pragma once
// Where an archive lies, and the one place that tells what a file is. An operand names a plain
// archive ("fire.spa"), member N of a NARC ("a.narc#3"), or a particle archive inside a ROM
// image ("game.nds#a/0/2/9", "game.nds#a/0/2/9#12"). Everything that opens, lists or saves an
// archive goes through these, so the rules (a name that exists as written is taken whole, a name
// ending ".nds" in any case is a ROM image) are kept in one place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/file_io.h"
#include "archive/narc.h"
#include "archive/rom_image.h"

namespace quibor {

enum class FileKind { plain, narc, rom_image };

// How a ROM image's name ends (any case).
inline constexpr std::string_view ROM_EXTENSION = ".nds";

// What the file at `path` is: a ROM image when it is a regular file named ".nds" (any case) or
// its first 512 bytes are a header whose CRC holds; a NARC when it begins with "NARC"; else (a
// missing file too) plain. Only the first bytes are read.
FileKind file_kind(const std::string& path);
// The same for the bytes of `path` already read.
FileKind file_kind(const std::string& path, ByteView bytes);

// Where an archive lies. Parsed from an operand, `in_rom` keeps the text after the ROM image's
// "#" as written ("a/0/2/9#12"); resolved against the image (resolve_in_rom, list_archives) it
// is the file's path and `member` the member of the NARC there.
struct Location {
  std::string file;                     // the file on disk
  std::optional<std::string> in_rom;    // a path inside the ROM image `file`
  std::optional<std::uint64_t> member;  // member N of the NARC `file`, or of the one at in_rom
  ByteRange range;                      // the archive's bytes in `file`, once resolved

  // The operand that names it: "a.narc#3", "game.nds#a/0/2/9#12".
  std::string text() const;
  // Inside its container: "3", "a/0/2/9#12"; "" for a plain file.
  std::string inner() const;
  bool operator==(const Location& other) const { return file == other.file && inner() == other.inner(); }
};

// An operand that cannot name any archive ("a.narc#x", "game.nds#"); what() says why, naming it.
class OperandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an operand: "FILE#N" (N digits only) is member N, "GAME.nds#PATH" (the part before the
// first "#" a ROM image as file_kind says) a path inside it, a leading "/" left out. A text that names an
// existing file as written is that file, so a name holding "#" stays reachable. Throws OperandError for an
// empty ROM path, a member number past 64 bits, or a "#" after an existing file followed by
// anything but digits.
Location parse_location(const std::string& text);

// A file read whole, with the layout of its kind.
struct Container {
  std::string path;
  FileKind kind = FileKind::plain;
  ByteView bytes;  // all of the file, in `held`
  SharedBytes held;
  std::optional<Narc> narc;     // a NARC that reads
  std::optional<RomImage> rom;  // a ROM image whose file system reads
  std::string failure;          // why a NARC or ROM image does not read
  // The file as it was when it was read (Workspace::read), so that a save over it can tell
  // whether another program changed it since.
  std::optional<FileVersion> version;
};

// The container of `bytes` read from `path`; never throws (a layout that does not read leaves
// its field empty and says why in `failure`).
Container make_container(std::string path, SharedBytes bytes);

// A particle archive a file holds.
struct ListedArchive {
  Location location;
  std::uint64_t size = 0;
  std::size_t textures = 0;
};

// Every particle archive of `container`, in order: a plain file itself (when its scan reads),
// the particle members of a NARC, the loose archives and NARC members of a ROM image. A layout
// that does not read gives none.
std::vector<ListedArchive> list_archives(const Container& container);

// `where` (a location in the ROM image `container`) resolved: in_rom the file's path, member the
// member, range its bytes; and what find_rom_archive says of it. Throws Failure as
// find_rom_archive does, or with the container's failure.
RomArchive resolve_in_rom(const Container& container, Location& where);

// The bytes of the archive `where` names in `container` (resolved, or a plain file or NARC
// member). Throws Failure for a member the NARC lacks or a layout that does not read.
ByteView location_bytes(const Container& container, const Location& where);

}  // namespace quibor
