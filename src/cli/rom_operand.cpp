/*
 * Turns places inside a ROM image or a NARC into text: aligned listing lines, and the relative
 * folder for an archive's textures. The folder functions lead to the overload that checks the path
 * name by name, except for a NARC named whole, where the member number alone makes the folder.
 */
#include "cli/rom_operand.h"
#include "archive/utf8_path.h"

#include <algorithm>
#include <filesystem>

#include "archive/text_format.h"
#include "cli/archive_operand.h"
#include "editor/texts.h"

namespace quibor::cli {
namespace {

// A minimum width: 64024 gets one leading space, while a seven-digit size is printed in full and
// shifts the rest of its line.
constexpr std::size_t BYTES_COLUMN = 6;

std::string padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

std::vector<std::string> rom_listing_lines(const std::vector<ListedArchive>& archives) {
  std::size_t width = 0;
  for (const ListedArchive& a : archives) width = std::max(width, a.location.inner().size());
  std::vector<std::string> lines;
  for (const ListedArchive& a : archives) {
    lines.push_back(padded(a.location.inner(), width, false) + "    " +
                    padded(std::to_string(a.size), BYTES_COLUMN, true) + " bytes    " +
                    counted(a.textures, "texture"));
  }
  return lines;
}

std::optional<std::string> rom_archive_folder(const Location& archive) {
  return rom_archive_folder(archive.in_rom.value_or(""), archive.member);
}

std::optional<std::string> listed_folder(const NamedArchives& named, const ListedArchive& archive) {
  if (named.scope == NamedArchives::Scope::narc)
    return member_folder(static_cast<std::size_t>(archive.location.member.value_or(0)));
  return rom_archive_folder(archive.location);
}

std::optional<std::string> rom_archive_folder(const std::string& path, std::optional<std::uint64_t> member) {
  std::string folder;
  std::size_t from = 0;
  // "a/0/2" grows as a, a/0, a/0/2. An empty path, or a slash that is leading, doubled or
  // trailing, yields an empty name and so no folder.
  for (;;) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    folder = folder.empty() ? name : join_path(folder, name);
    if (slash == path.size()) break;
    from = slash + 1;
  }
  if (member) folder = join_path(folder, member_folder(static_cast<std::size_t>(*member)));
  return folder;
}

}  // namespace quibor::cli
