/*
 * Turns text such as "file#3" into a Location and finds the bytes it names inside a loaded
 * container. parse_location splits the text with the help of what is on disk, and make_container
 * reads the ROM or NARC tables over the shared bytes, keeping a failure as text for later.
 * list_archives gives Locations with their ranges filled in. One parsed with in_rom has no range
 * yet, so it must pass through resolve_in_rom before location_bytes can use it.
 */
#include "archive/location.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <map>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "archive/text_format.h"
#include "archive/utf8_path.h"

namespace quibor {

namespace {

// A ROM header is more than NARC_MAGIC needs.
constexpr std::size_t HEAD_BYTES = ROM_HEADER_BYTES;

bool named_nds(const std::string& path) {
  std::string extension = utf8_text(utf8_path(path).extension());
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // UTF-8 text can be where char is signed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ROM_EXTENSION;
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  // With an error code the query does not throw on a file system error; a path that cannot be
  // examined counts as no regular file.
  return std::filesystem::is_regular_file(utf8_path(path), ec);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(utf8_path(path), ec);
}

bool is_rom_image(const std::string& path) {
  return is_regular_file(path) && file_kind(path) == FileKind::rom_image;
}

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

}  // namespace

FileKind file_kind(const std::string& path, ByteView bytes) {
  // A header whose CRC holds is a ROM image; so is any file named so, so that a broken one gets
  // read_rom_image's sentence instead of being taken for an archive.
  if (named_nds(path) || (bytes.size() >= HEAD_BYTES && looks_like_rom_image(bytes)))
    return FileKind::rom_image;
  // The name was tested first, so a NARC whose name ends in ROM_EXTENSION never gets this far.
  if (begins_with_narc(bytes)) return FileKind::narc;
  return FileKind::plain;
}

FileKind file_kind(const std::string& path) {
  // Folders and missing paths stop here, before the name is looked at or a read is tried.
  if (!is_regular_file(path)) return FileKind::plain;
  return file_kind(path, read_file_head(path, HEAD_BYTES));
}

// With in_rom "data/a.narc" and member 3 this gives "data/a.narc#3"; with the member alone, "3";
// with neither, an empty string.
std::string Location::inner() const {
  std::string text = in_rom ? *in_rom : std::string();
  if (member) text += (in_rom ? "#" : "") + num(*member);
  return text;
}

std::string Location::text() const {
  const std::string rest = inner();
  return rest.empty() ? file : file + "#" + rest;
}

Location parse_location(const std::string& text) {
  // An existing file whose own name holds a "#" wins over any split of the text.
  const bool whole = exists(text);
  if (text.find('#') != std::string::npos && !whole) {
    // Goes from left to right, so the first prefix that is a ROM image becomes the file and later
    // "#" signs stay in the inner path: "game.nds#/data/a.narc#3" gives in_rom "data/a.narc#3"
    // with member unset, which resolve_in_rom sorts out. A "#" at the very end is left to the
    // checks below.
    for (auto at = text.find('#'); at != std::string::npos && at + 1 < text.size();
         at = text.find('#', at + 1)) {
      if (at > 0 && is_rom_image(text.substr(0, at))) {
        // "game.nds#/data/fire.spa" as people write paths; the image's own have no leading "/".
        const auto path = text.find_first_not_of('/', at + 1);
        // Only slashes follow the "#", so no archive is named; the check after the loop turns this
        // into an OperandError.
        if (path == std::string::npos) break;
        return {text.substr(0, at), text.substr(path), {}, {}};
      }
    }
  }
  // The last "#" is used here, so "a#b.narc#3" means member 3 of "a#b.narc".
  const auto hash = text.rfind('#');
  if (hash == std::string::npos || hash == 0 || whole) return {text, {}, {}, {}};
  const std::string path = text.substr(0, hash);
  if (text.find_first_not_of('/', hash + 1) == std::string::npos && is_rom_image(path)) {
    throw OperandError(text + ": name a particle archive after the #, as " + text + "PATH (quibor-spa list " +
                       path + " shows them)");
  }
  const std::string number = text.substr(hash + 1);
  const auto member = parse_decimal(number);
  if (member == std::numeric_limits<std::uint64_t>::max())
    throw OperandError(text + ": no NARC has that many members");
  if (!member) {
    // A file before the "#" means a member was meant: say what is wrong with it.
    if (!is_regular_file(path)) return {text, {}, {}, {}};
    if (number.empty()) throw OperandError(text + ": name a member after the #, as " + text + "3");
    throw OperandError(text + ": '" + number + "' is not a member of " + path +
                       " (digits only, counted from 0)");
  }
  // The number is not compared with the NARC's member count here, since only the head of a file
  // has been read so far; location_bytes checks it.
  return {path, {}, member, {}};
}

Container make_container(std::string path, SharedBytes bytes) {
  // Braced initialisers run left to right, so the view is taken before bytes is moved into the
  // container that keeps it alive.
  Container c{std::move(path), FileKind::plain, bytes.view(), std::move(bytes), {}, {}, {}, {}};
  c.kind = file_kind(c.path, c.bytes);
  try {
    if (c.kind == FileKind::rom_image) c.rom = read_rom_image(c.bytes);
  } catch (const Failure& e) {
    // Kept rather than thrown, so a broken image still yields a container; resolve_in_rom throws
    // this text when the image is needed.
    c.failure = e.what();
  }
  try {
    // A NARC named ".nds" is still one when named with a member.
    if (begins_with_narc(c.bytes)) c.narc = read_narc(c.bytes);
  } catch (const Failure& e) {
    // For a file taken as a ROM image, the image's own failure must not be overwritten by the
    // NARC's.
    if (c.kind == FileKind::narc) c.failure = e.what();
  }
  return c;
}

std::vector<ListedArchive> list_archives(const Container& c) {
  std::vector<ListedArchive> out;
  if (c.kind == FileKind::plain) {
    if (!is_particle_archive(c.bytes)) return out;
    try {
      // A plain file is one archive, so its range covers all the bytes and needs neither inner
      // path nor member.
      out.push_back(
          {{c.path, {}, {}, {0, c.bytes.size()}}, c.bytes.size(), scan_texture_blocks(c.bytes).size()});
    } catch (const Failure&) {
      // An archive the scan refuses cannot be opened.
    }
    return out;
  }
  if (c.narc && c.kind == FileKind::narc) {
    for (const NarcMemberSummary& m : summarize_narc_members(c.bytes, *c.narc)) {
      if (!m.textures) continue;
      // Member ranges count from the NARC's data, while a Location counts from the start of the
      // file: data beginning at 64 and a member at 16 to 48 give 80 to 112.
      const ByteRange r = c.narc->members[m.index];
      out.push_back({{c.path, {}, m.index, {c.narc->data.begin + r.begin, c.narc->data.begin + r.end}},
                     m.size,
                     *m.textures});
    }
  }
  if (c.rom) {
    // Each NARC of the image read once, not once per member: a hostile one holds thousands.
    std::map<std::uint32_t, Narc> narcs;
    const auto archive_bytes = [&](const RomArchive& a) {
      if (!a.member) return rom_archive_bytes(c.bytes, *c.rom, a);
      const ByteView file = rom_file_bytes(c.bytes, *c.rom, a.file);
      auto it = narcs.find(a.file);
      if (it == narcs.end()) it = narcs.emplace(a.file, read_narc(file)).first;
      const ByteRange r = it->second.members.at(*a.member);
      // Within the NARC's bytes, as read_narc checked, so they fit a size_t.
      return file.subspan(static_cast<std::size_t>(it->second.data.begin + r.begin),
                          static_cast<std::size_t>(r.end - r.begin));
    };
    for (const RomArchive& a : list_rom_archives(c.bytes, *c.rom)) {
      const ByteView bytes = archive_bytes(a);
      // The pointer difference is an offset into the file only because archive_bytes returns a
      // view into c.bytes; a copy would break it.
      const auto begin = static_cast<std::uint64_t>(bytes.data() - c.bytes.data());
      Location where{c.path, rom_archive_path(a), {}, {begin, begin + bytes.size()}};
      if (a.member) where.member = *a.member;
      out.push_back({std::move(where), a.size, a.textures});
    }
  }
  return out;
}

RomArchive resolve_in_rom(const Container& c, Location& where) {
  if (!c.rom) throw Failure(c.failure);
  // inner() has to be read before in_rom and member are overwritten below with the parts of the
  // archive found.
  const RomArchive found = find_rom_archive(c.bytes, *c.rom, where.inner());
  const ByteView bytes = rom_archive_bytes(c.bytes, *c.rom, found);
  const auto begin = static_cast<std::uint64_t>(bytes.data() - c.bytes.data());
  where.in_rom = rom_archive_path(found);
  where.member = found.member ? std::optional<std::uint64_t>(*found.member) : std::nullopt;
  where.range = {begin, begin + bytes.size()};
  return found;
}

ByteView location_bytes(const Container& c, const Location& where) {
  // The range is used as it stands, and subspan does not check it, so it must have been filled in
  // from this same container.
  if (where.in_rom) {
    const ByteView all(c.bytes);
    return all.subspan(static_cast<std::size_t>(where.range.begin),
                       static_cast<std::size_t>(where.range.end - where.range.begin));
  }
  if (!where.member) return c.bytes;
  if (!c.narc) throw Failure(c.failure);
  // at() checks the index, which parse_location took from the text as it was.
  const ByteRange r = c.narc->members.at(static_cast<std::size_t>(*where.member));
  return ByteView(c.bytes).subspan(static_cast<std::size_t>(c.narc->data.begin + r.begin),
                                   static_cast<std::size_t>(r.end - r.begin));
}

}  // namespace quibor
