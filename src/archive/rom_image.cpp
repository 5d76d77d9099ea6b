/*
 * Turns a ROM image into a set of checked positions, then uses them to find, list and replace
 * archives in it. Reading goes from the header's tables to the file positions, then through the
 * directory tree, and checks the positions last, when errors can give a file's path. The result
 * holds positions and directory paths but neither file bytes nor NARC layouts, so later calls need
 * the same image beside it and read a NARC afresh each time. Replacing goes through the same
 * lookup as reading a member and starts only once the sizes agree.
 */
#include "archive/rom_image.h"

#include <algorithm>
#include <charconv>

#include "archive/archive.h"
#include "archive/narc.h"
#include "archive/ranges.h"
#include "archive/text_format.h"

namespace quibor {
namespace {

// Both the position of the stored CRC and the number of bytes it covers, as those run from 0 up to
// it.
constexpr std::size_t CRC_AT = 0x15E;
constexpr std::size_t FNT_AT = 0x40;  // u32 offset, u32 size
constexpr std::size_t FAT_AT = 0x48;
constexpr std::uint64_t DIRECTORY_ENTRY_BYTES = 8;
constexpr std::uint64_t FAT_ENTRY_BYTES = 8;
constexpr std::uint16_t ROOT_ID = 0xF000;
constexpr std::size_t MAX_DIRECTORIES = 0x1000;  // ids 0xF000 to 0xFFFF
constexpr std::uint8_t SUBDIRECTORY_BIT = 0x80;
constexpr std::uint8_t NAME_LENGTH_MASK = 0x7F;
constexpr std::uint32_t NO_NAME = 0xFFFFFFFF;

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// Checks nothing itself: callers must have made sure that begin <= end <= image.size().
ByteView slice(ByteView image, std::uint64_t begin, std::uint64_t end) {
  return image.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// A table the header places: its range, checked against the image.
ByteRange read_table(ByteView image, std::size_t field_at, const std::string& what) {
  const ByteRange range = range_of(read_u32le(image, field_at), read_u32le(image, field_at + 4));
  if (range.end > image.size()) {
    throw Failure("The ROM's " + what + " (bytes " + num(range.begin) + " to " + num(range.end) +
                  ") runs past the end of the image (" + num(image.size()) + " bytes).");
  }
  return range;
}

// The directory tree, walked from the root; each directory's name list is read once.
class TreeReader {
 public:
  // Keeps a reference to rom, whose fnt and files must be filled before read(): the walk is
  // bounded by the one and checks file ids against the other.
  TreeReader(ByteView image, RomImage& rom) : image_(image), rom_(rom) {}

  void read() {
    const std::uint64_t fnt_size = rom_.fnt.end - rom_.fnt.begin;
    if (fnt_size < DIRECTORY_ENTRY_BYTES) {
      throw Failure("The ROM's file name table has " + num(fnt_size) + " bytes; it needs " +
                    num(DIRECTORY_ENTRY_BYTES) + " for the root directory.");
    }
    // The root's entry holds the number of directories in its last two bytes, so the size check
    // above has to come first.
    count_ = read_u16le(image_, static_cast<std::size_t>(rom_.fnt.begin + 6));
    if (count_ == 0 || count_ > MAX_DIRECTORIES) {
      throw Failure("The ROM's file name table gives " + num(count_) + " directories; it can have 1 to " +
                    num(MAX_DIRECTORIES) + ".");
    }
    // With this, enter() can read the entry of any directory below count_ without a check: 3
    // directories need 24 bytes.
    if (count_ * DIRECTORY_ENTRY_BYTES > fnt_size) {
      throw Failure("The ROM's file name table lists " + num(count_) + " directories, which need " +
                    num(count_ * DIRECTORY_ENTRY_BYTES) + " bytes, but it has " + num(fnt_size) + ".");
    }
    parent_.assign(count_, NOT_REACHED);
    // The root is its own parent. That marks it as reached, so an entry leading back to it is
    // refused, and it gives is_ancestor() its end.
    parent_[0] = 0;
    named_as_.assign(rom_.files.size(), NO_NAME);
    walk();
  }

 private:
  // One more than the highest directory number, 0xFFF, so it can't be mistaken for a parent.
  static constexpr std::size_t NOT_REACHED = MAX_DIRECTORIES;

  // A directory whose name list is being read.
  struct Frame {
    // Its number in the table (id less ROOT_ID), which differs from index when the tree lists
    // directories out of id order.
    std::size_t dir = 0;
    std::size_t index = 0;  // in rom_.directories
    std::uint64_t pos = 0;  // of its next name list entry
    // The table gives just the first file id of a directory; its further files count up from
    // there.
    std::uint64_t next_file = 0;
  };

  // Reads a directory's 8-byte entry: where its name list starts, counted from the start of the
  // FNT, then its first file id. The start isn't checked here; take_byte() refuses it at the first
  // read if it lies past the table. The directory is recorded at once, so a parent comes before
  // its children and an empty directory is kept too.
  Frame enter(std::size_t dir, std::string path) {
    const auto entry = static_cast<std::size_t>(rom_.fnt.begin + dir * DIRECTORY_ENTRY_BYTES);
    rom_.directories.push_back({static_cast<std::uint16_t>(ROOT_ID + dir), std::move(path)});
    return {dir, rom_.directories.size() - 1, pos_add(rom_.fnt.begin, read_u32le(image_, entry)),
            read_u16le(image_, entry + 4)};
  }

  // Depth first, each name list in its order, so that files and directories come in the order
  // the tree lists them; with a stack of its own, as a hostile tree can be 4096 levels deep.
  void walk() {
    std::vector<Frame> stack = {enter(0, std::string())};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::string dir_path = rom_.directories[top.index].path;
      // A zero byte ends the list. Otherwise the top bit tells a subdirectory from a file and the
      // low seven bits give the name's length: 0x83 is a subdirectory with a 3-byte name, followed
      // by its two id bytes.
      const std::size_t head = take_byte(top.pos, dir_path);
      if (head == 0) {
        stack.pop_back();
        continue;
      }
      const std::size_t length = head & NAME_LENGTH_MASK;
      const std::uint64_t name_at = top.pos;
      // Steps over the name byte by byte so that each is checked against the table's end before
      // joined() slices it.
      for (std::size_t i = 0; i < length; ++i) take_byte(top.pos, dir_path);
      std::string path = joined(dir_path, name_at, length);
      if ((head & SUBDIRECTORY_BIT) == 0) {
        // Only files use up an id; a subdirectory between two files leaves no gap in the count.
        name_file(top.next_file++, top.index, name_at, length, path);
        continue;
      }
      // Low byte first, in a statement of its own so that the two reads keep their order: bytes 02
      // F0 give 0xF002, directory 2.
      const std::size_t low = take_byte(top.pos, dir_path);
      const auto id = static_cast<std::uint32_t>(low | (take_byte(top.pos, dir_path) << 8));
      const std::size_t sub = check_subdirectory(id, top.dir, path);
      // The push may move the frames, so top must not be used after it. The parent's pos already
      // stands behind this entry, and its list goes on there once the child's frame is popped.
      stack.push_back(enter(sub, std::move(path)));
    }
  }

  std::size_t take_byte(std::uint64_t& pos, const std::string& dir_path) const {
    // The bound is the table's end, not the image's. As read_table() has put that end inside the
    // image, the read below is in range.
    if (pos >= rom_.fnt.end) {
      const std::string dir = dir_path.empty() ? "root directory" : "directory " + dir_path;
      throw Failure("The names of the ROM's " + dir + " run past the end of the file name table (" +
                    num(rom_.fnt.end - rom_.fnt.begin) + " bytes).");
    }
    return image_[static_cast<std::size_t>(pos++)];
  }

  // Climbs from dir to the root, counting dir itself. It ends because a directory gets its parent
  // once, when first reached, from one already reached.
  bool is_ancestor(std::size_t candidate, std::size_t dir) const {
    for (std::size_t d = dir;; d = parent_[d]) {
      if (d == candidate) return true;
      if (d == 0) return false;
    }
  }

  std::string joined(const std::string& dir_path, std::uint64_t name_at, std::size_t length) const {
    std::string path = dir_path.empty() ? std::string() : dir_path + "/";
    const ByteView name = slice(image_, name_at, name_at + length);
    path.append(name.begin(), name.end());
    // Checked at each level, so no longer path is ever stored: 4096 directories of at most 1024
    // bytes keep their paths within 4 MiB.
    if (path.size() > MAX_ROM_PATH_BYTES) {
      throw Failure("The ROM's directory tree gives a path of more than " + num(MAX_ROM_PATH_BYTES) +
                    " bytes.");
    }
    return path;
  }

  std::size_t check_subdirectory(std::uint32_t id, std::size_t dir, const std::string& path) {
    const std::size_t sub = id - ROOT_ID;
    // An id below ROOT_ID makes the subtraction wrap round to a huge number, so sub must not be
    // used before this test.
    if (id < ROOT_ID || sub >= count_) {
      throw Failure("The ROM's directory " + path + " has the id " + hex_text(id, 4) +
                    ", but the file name table has " + num(count_) + " directories (" + hex_text(ROOT_ID, 4) +
                    " to " + hex_text(static_cast<std::uint32_t>(ROOT_ID + count_ - 1), 4) + ").");
    }
    // A directory may be reached once only. This is what ends the walk on a looping tree, and what
    // keeps a shared directory from being listed under two paths; is_ancestor() merely picks the
    // sentence.
    if (parent_[sub] != NOT_REACHED) {
      if (is_ancestor(sub, dir)) {
        throw Failure("The ROM's directory tree loops: directory " + hex_text(id, 4) +
                      " is named again inside itself.");
      }
      throw Failure("The ROM's directory " + hex_text(id, 4) + " is named twice, the second time as " + path +
                    ".");
    }
    parent_[sub] = dir;
    return sub;
  }

  void name_file(std::uint64_t id, std::size_t dir_index, std::uint64_t name_at, std::size_t length,
                 const std::string& path) {
    if (id >= rom_.files.size()) {
      throw Failure("The ROM's file " + path + " has the id " + num(id) +
                    ", but the file allocation table has " + num(rom_.files.size()) + " entries.");
    }
    const auto file = static_cast<std::size_t>(id);
    if (named_as_[file] != NO_NAME) {
      const std::string first = rom_path(image_, rom_, rom_.names[named_as_[file]]);
      throw Failure("The ROM's file " + num(id) + " is named twice: " + first + " and " + path + ".");
    }
    // Taken before the push, so it is the index the new name is about to get. The length below
    // fits its byte, as the mask allows at most 127.
    named_as_[file] = static_cast<std::uint32_t>(rom_.names.size());
    rom_.names.push_back({static_cast<std::uint32_t>(id), dir_index, static_cast<std::uint32_t>(name_at),
                          static_cast<std::uint8_t>(length)});
  }

  ByteView image_;
  RomImage& rom_;
  std::size_t count_ = 0;
  std::vector<std::size_t> parent_;      // by directory; NOT_REACHED until the walk gets there
  std::vector<std::uint32_t> named_as_;  // by file id: index into names, or NO_NAME
};

std::vector<RomFile> read_fat(ByteView image, ByteRange fat) {
  const std::uint64_t size = fat.end - fat.begin;
  if (size % FAT_ENTRY_BYTES != 0) {
    throw Failure("The ROM's file allocation table has " + num(size) + " bytes, not a whole number of " +
                  num(FAT_ENTRY_BYTES) + "-byte entries.");
  }
  // A table of 24 bytes gives 3 files, and an empty one gives none. The positions are stored as
  // read; until check_files() has passed they must not be sliced.
  std::vector<RomFile> files(static_cast<std::size_t>(size / FAT_ENTRY_BYTES));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto at = static_cast<std::size_t>(fat.begin + i * FAT_ENTRY_BYTES);
    files[i] = {read_u32le(image, at), read_u32le(image, at + 4)};
  }
  return files;
}

// For error sentences: "file 7 (a/0/7)", or plain "file 7" when the tree doesn't name it. The
// search goes through all names, which is fine for a reading that stops there.
std::string file_name(ByteView image, const RomImage& rom, std::size_t id) {
  const auto named =
      std::find_if(rom.names.begin(), rom.names.end(), [&](const RomName& n) { return n.file == id; });
  return "file " + num(id) + (named == rom.names.end() ? "" : " (" + rom_path(image, rom, *named) + ")");
}

void check_files(ByteView image, const RomImage& rom) {
  for (std::size_t i = 0; i < rom.files.size(); ++i) {
    const RomFile& f = rom.files[i];
    // Tested before the end, so that the two checks together also put begin inside the image.
    if (f.end < f.begin) {
      throw Failure("The ROM's " + file_name(image, rom, i) + " starts at byte " + num(f.begin) +
                    " but ends at byte " + num(f.end) + ".");
    }
    if (f.end > image.size()) {
      throw Failure("The ROM's " + file_name(image, rom, i) + " ends at byte " + num(f.end) +
                    ", past the end of the image (" + num(image.size()) + " bytes).");
    }
  }
}

// Must follow check_files(): find_overlap() skips ranges that don't end after they begin, so a
// reversed entry would go unnoticed here.
void check_no_overlap(ByteView image, const RomImage& rom) {
  std::vector<ByteRange> ranges;
  ranges.reserve(rom.files.size());
  for (const RomFile& f : rom.files) ranges.push_back({f.begin, f.end});
  if (const auto o = find_overlap(ranges)) {
    throw Failure("The ROM's " + file_name(image, rom, o->first) + " and " +
                  file_name(image, rom, o->second) + " overlap at bytes " + num(o->begin) + " to " +
                  num(o->end) + ".");
  }
}

std::optional<std::size_t> parse_member(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be digits: "12x" stops short of the end, "-1" doesn't parse and a number
  // too large for size_t gives an error. Leading zeros pass, so "012" is member 12.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Nothing and 0 differ here: an archive whose scan finds no texture blocks still counts as an
// archive.
std::optional<std::size_t> texture_count(ByteView bytes) {
  if (!is_particle_archive(bytes)) return std::nullopt;
  try {
    return scan_texture_blocks(bytes).size();
  } catch (const Failure&) {
    return std::nullopt;  // an archive the scan refuses cannot be opened
  }
}

// Adds up three starting points, as a member counts from the NARC's data and the data from the
// NARC's file. A file at 0x1000 with its data at 0x40 and a member at 0x10 gives 0x1050.
// where.member must be set.
ByteRange member_range(const RomImage& rom, const RomArchive& where, const Narc& narc) {
  const RomFile& f = rom.files.at(where.file);
  const ByteRange m = narc.members.at(*where.member);
  return {f.begin + narc.data.begin + m.begin, f.begin + narc.data.begin + m.end};
}

Narc read_narc_file(ByteView file, const std::string& path) {
  try {
    return read_narc(file);
  } catch (const Failure& e) {
    throw Failure("The ROM's file " + path + " does not read as a NARC: " + e.what());
  }
}

}  // namespace

std::uint16_t rom_header_crc(ByteView image) {
  std::uint32_t crc = 0xFFFF;
  for (std::size_t i = 0; i < CRC_AT; ++i) {
    crc ^= image[i];
    // Works from the lowest bit up. A first byte of 0xFF turns 0xFFFF into 0xFF00, whose eight low
    // zero bits are shifted out without the polynomial, leaving 0x00FF.
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

bool looks_like_rom_image(ByteView image) {
  // The size test comes first because both the CRC and its stored value are read without a check
  // of their own.
  return image.size() >= ROM_HEADER_BYTES && rom_header_crc(image) == read_u16le(image, CRC_AT);
}

RomTables read_rom_tables(ByteView image) {
  if (image.size() < ROM_HEADER_BYTES) {
    throw Failure("The file has " + num(image.size()) + " bytes, but a ROM header needs " +
                  num(ROM_HEADER_BYTES) + ".");
  }
  return {read_table(image, FNT_AT, "file name table"), read_table(image, FAT_AT, "file allocation table")};
}

RomImage read_rom_image(ByteView image) {
  const RomTables tables = read_rom_tables(image);
  RomImage rom;
  rom.fnt = tables.fnt;
  rom.fat = tables.fat;
  rom.files = read_fat(image, rom.fat);
  // Needs the files read above to check ids, and comes before the two checks below so that their
  // errors can name a file by path.
  TreeReader(image, rom).read();
  check_files(image, rom);
  check_no_overlap(image, rom);
  return rom;
}

ByteView rom_file_bytes(ByteView image, const RomImage& rom, std::uint32_t id) {
  const RomFile& f = rom.files.at(id);
  return slice(image, f.begin, f.end);
}

std::string rom_path(ByteView image, const RomImage& rom, const RomName& name) {
  const std::string& dir = rom.directories.at(name.directory).path;
  const ByteView bytes = slice(image, name.name_at, pos_add(name.name_at, name.name_bytes));
  // Built to its size: a listing keeps thousands of these.
  std::string path;
  path.reserve(dir.size() + 1 + bytes.size());
  path += dir;
  if (!dir.empty()) path += '/';
  path.append(bytes.begin(), bytes.end());
  return path;
}

// Builds and compares the path of one name after another, so the cost grows with the number of
// files. Files without a name can't be found this way.
std::optional<std::uint32_t> find_rom_file(ByteView image, const RomImage& rom, std::string_view path) {
  for (const RomName& name : rom.names) {
    if (rom_path(image, rom, name) == path) return name.file;
  }
  return std::nullopt;
}

std::vector<RomArchive> list_rom_archives(ByteView image, const RomImage& rom) {
  std::vector<RomArchive> out;
  // Goes by names, not file ids, so a file the tree doesn't name is not listed.
  for (const RomName& name : rom.names) {
    const ByteView bytes = rom_file_bytes(image, rom, name.file);
    if (const auto textures = texture_count(bytes)) {
      out.push_back({rom_path(image, rom, name), name.file, std::nullopt, bytes.size(), *textures});
      continue;
    }
    if (!begins_with_narc(bytes)) continue;
    try {
      const Narc narc = read_narc(bytes);
      const std::string path = rom_path(image, rom, name);
      for (const NarcMemberSummary& m : summarize_narc_members(bytes, narc)) {
        if (!m.textures) continue;
        std::string operand = path;
        // Room for the "#" and five digits; a longer index merely makes the string grow.
        operand.reserve(path.size() + 1 + 5);
        operand += "#" + num(m.index);
        out.push_back({std::move(operand), name.file, m.index, m.size, *m.textures});
      }
    } catch (const Failure&) {
      // A NARC that does not read holds nothing that could be opened.
    }
  }
  return out;
}

RomArchive find_rom_archive(ByteView image, const RomImage& rom, std::string_view operand) {
  RomArchive where;
  where.operand = std::string(operand);
  std::string path(operand);
  // The whole operand is tried first, and only then split at its last "#": "x#1#2" means member 2
  // of "x#1" unless a file has that full name.
  std::optional<std::uint32_t> file = find_rom_file(image, rom, path);
  const std::size_t hash = operand.rfind('#');
  if (!file && hash != std::string_view::npos) {
    where.member = parse_member(operand.substr(hash + 1));
    if (where.member) {
      path = std::string(operand.substr(0, hash));
      file = find_rom_file(image, rom, path);
    } else if (const std::string narc(operand.substr(0, hash)); find_rom_file(image, rom, narc)) {
      // A file before the "#" means a member was meant: say what is wrong with it.
      const std::string_view number = operand.substr(hash + 1);
      if (number.empty()) throw Failure("Name a member of " + narc + " after the #.");
      throw Failure("'" + std::string(number) + "' is not a member of " + narc +
                    " (digits only, counted from 0).");
    }
  }
  if (!file) throw Failure("The ROM has no file " + path + ".");
  where.file = *file;
  const ByteView bytes = rom_file_bytes(image, rom, *file);
  if (where.member) {
    if (!begins_with_narc(bytes)) {
      throw Failure("The ROM's file " + path + " is no NARC, so it has no member " + num(*where.member) +
                    ".");
    }
    const Narc narc = read_narc_file(bytes, path);
    // Checked here so that a bad index gives a Failure with a sentence; member_range() would throw
    // std::out_of_range instead.
    if (*where.member >= narc.members.size()) {
      throw Failure("The NARC " + path + " has " + counted(narc.members.size(), "member") +
                    ", so it has no member " + num(*where.member) + ".");
    }
  }
  const ByteView archive = rom_archive_bytes(image, rom, where);
  if (const auto textures = texture_count(archive)) {
    where.size = archive.size();
    where.textures = *textures;
  }
  return where;
}

std::string rom_archive_path(const RomArchive& where) {
  // Cuts only when a member is set, since a loose file's own name may contain "#". The last one is
  // the right place, as a member number has none.
  return where.member ? where.operand.substr(0, where.operand.rfind('#')) : where.operand;
}

ByteView rom_archive_bytes(ByteView image, const RomImage& rom, const RomArchive& where) {
  const ByteView file = rom_file_bytes(image, rom, where.file);
  if (!where.member) return file;
  const ByteRange m = member_range(rom, where, read_narc_file(file, rom_archive_path(where)));
  // Sliced from the image itself, so the view stays valid after the NARC layout read for it is
  // gone.
  return slice(image, m.begin, m.end);
}

namespace {

// Where the file or member `where` names lies in the image, and what it is called in a sentence.
ByteRange archive_target(ByteView image, const RomImage& rom, const RomArchive& where, std::string& what) {
  const ByteView file = rom_file_bytes(image, rom, where.file);
  what = (where.member ? "The member " : "The file ") + where.operand;
  if (!where.member) return {rom.files.at(where.file).begin, rom.files.at(where.file).end};
  return member_range(rom, where, read_narc_file(file, rom_archive_path(where)));
}

}  // namespace

// Only an equal size fits. For a place of 512 bytes, 600 gives the sentence on growing and 500 the
// one on shrinking; even a shorter archive is refused, not padded.
std::optional<std::string> rom_archive_misfit(ByteView image, const RomImage& rom, const RomArchive& where,
                                              std::uint64_t size) {
  std::string what;
  const ByteRange target = archive_target(image, rom, where, what);
  const std::uint64_t slot = target.end - target.begin;
  if (size > slot) {
    return what + " would grow from " + num(slot) + " to " + num(size) +
           " bytes, but a file inside a ROM image cannot grow.";
  }
  if (size < slot) {
    return what + " would shrink from " + num(slot) + " to " + num(size) +
           " bytes, but a file inside a ROM image keeps its size.";
  }
  return std::nullopt;
}

void write_rom_archive(Bytes& image, const RomImage& rom, const RomArchive& where, ByteView bytes) {
  // Has to come before the copy, which relies on the sizes being equal to stay inside the target.
  // Every Failure is thrown before the first byte changes.
  if (const auto why = rom_archive_misfit(image, rom, where, bytes.size())) throw Failure(*why);
  std::string what;
  const ByteRange target = archive_target(image, rom, where, what);
  // The image keeps its length and rom its positions, so both can serve the next write. If a whole
  // NARC was replaced, later member lookups read its new layout from the image.
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(target.begin));
}

}  // namespace quibor
