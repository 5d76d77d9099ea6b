#include "archive/named_archives.h"

#include <algorithm>
#include <utility>

#include "archive/failure.h"
#include "archive/text_format.h"

namespace quibor {

namespace {

// "*" and "?" within one part of a path.
bool part_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

// True when the pattern's parts from `p` on match some leading run of the path's parts from `n`
// on that ends at a part boundary (the path itself or a folder it lies in).
bool parts_match(const std::vector<std::string_view>& pattern, std::size_t p,
                 const std::vector<std::string_view>& path, std::size_t n) {
  if (p == pattern.size()) return n > 0;  // a folder of the path, or the path itself
  if (pattern[p] == "**") {
    for (std::size_t k = n; k <= path.size(); ++k)
      if (parts_match(pattern, p + 1, path, k)) return true;
    return false;
  }
  return n < path.size() && part_matches(pattern[p], path[n]) && parts_match(pattern, p + 1, path, n + 1);
}

// The path in the ROM image of a listed archive, less "#N".
const std::string& listed_path(const ListedArchive& a) {
  return *a.location.in_rom;
}

bool is_rom_directory(const RomImage& rom, std::string_view path) {
  return std::any_of(rom.directories.begin(), rom.directories.end(),
                     [&](const RomDirectory& d) { return d.path == path; });
}

// The archives of the ROM image that the path after its "#" names as a NARC, a folder or a
// glob; nothing when it names one archive (or nothing the image has: opening it says so).
std::optional<std::vector<ListedArchive>> rom_part(const Container& c, const std::string& text,
                                                   const std::string& written) {
  std::string path = written;
  const bool slash = !path.empty() && path.back() == '/';
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::optional<std::uint32_t> file;
  if (!slash) file = find_rom_file(c.bytes, *c.rom, path);
  const bool glob = !file && is_glob(path);
  const bool folder = !file && !glob && is_rom_directory(*c.rom, path);
  const bool narc = file && begins_with_narc(rom_file_bytes(c.bytes, *c.rom, *file));
  if (!glob && !folder && !narc) {
    if (slash) throw NothingNamed(text + ": the ROM image has no folder " + path);
    return std::nullopt;
  }
  std::vector<ListedArchive> named;
  for (ListedArchive& a : list_archives(c)) {
    const std::string& at = listed_path(a);
    const bool in = glob     ? glob_names(path, at)
                    : folder ? path.empty() || at.starts_with(path + "/")
                             : at == path && a.location.member;
    if (in) named.push_back(std::move(a));
  }
  if (!named.empty()) return named;
  if (glob) throw NothingNamed(text + ": no particle archive of the ROM image matches " + path);
  if (folder) throw NothingNamed(text + ": the folder " + path + " holds no particle archive");
  throw NothingNamed(text + ": the NARC " + path + " holds no particle archive");
}

}  // namespace

bool is_glob(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool glob_names(std::string_view pattern, std::string_view path) {
  return parts_match(parts_of(pattern), 0, parts_of(path), 0);
}

bool names_one_narc(const NamedArchives& part) {
  if (part.scope != NamedArchives::Scope::rom_part || part.archives.empty()) return false;
  const std::string& path = listed_path(part.archives.front());
  return std::all_of(part.archives.begin(), part.archives.end(),
                     [&](const ListedArchive& a) { return a.location.member && listed_path(a) == path; });
}

std::optional<NamedArchives> narc_of_part(const NamedArchives& part) {
  if (!names_one_narc(part)) return std::nullopt;
  const std::string& path = listed_path(part.archives.front());
  const Container& rom = *part.container;
  const auto file = find_rom_file(rom.bytes, *rom.rom, path);
  if (!file) return std::nullopt;
  const ByteView bytes = rom_file_bytes(rom.bytes, *rom.rom, *file);
  NamedArchives narc;
  narc.scope = NamedArchives::Scope::narc;
  narc.location = Location{rom.path + "#" + path, {}, {}, {}};
  auto container =
      std::make_shared<Container>(make_container(narc.location.file, Bytes(bytes.begin(), bytes.end())));
  if (!container->narc) return std::nullopt;
  container->kind = FileKind::narc;  // whatever its name in the image says
  narc.archives = list_archives(*container);
  narc.container = std::move(container);
  return narc;
}

NamedArchives name_archives(Workspace& workspace, const std::string& text) {
  NamedArchives named;
  named.location = parse_location(text);
  const Location& where = named.location;
  if (where.member) return named;
  if (where.in_rom) {
    auto container = workspace.read(where.file);
    // A ROM image that does not read, or a path it has as one archive: opening it says the rest.
    if (!container->rom) return named;
    if (auto archives = rom_part(*container, text, *where.in_rom)) {
      named.scope = NamedArchives::Scope::rom_part;
      named.container = std::move(container);
      named.archives = std::move(*archives);
    }
    return named;
  }
  const FileKind kind = file_kind(where.file);
  if (kind == FileKind::plain) return named;
  auto container = workspace.read(where.file);
  if (kind == FileKind::rom_image) {
    if (!container->rom) throw Failure(container->failure);
    named.scope = NamedArchives::Scope::rom;
  } else {
    // A NARC cut short opens as an archive, which says what is wrong with it.
    if (!container->narc) return named;
    named.scope = NamedArchives::Scope::narc;
  }
  named.archives = list_archives(*container);
  named.container = std::move(container);
  return named;
}

}  // namespace quibor
