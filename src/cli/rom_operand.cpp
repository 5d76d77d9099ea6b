#include "cli/rom_operand.h"
#include "archive/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/archive_operand.h"
#include "cli/session.h"
#include "editor/texts.h"

namespace quibor::cli {
namespace {

constexpr std::size_t BYTES_COLUMN = 6;

bool named_nds(const std::string& path) {
  std::string extension = utf8_text(utf8_path(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".nds";
}

bool header_crc_matches(const std::string& path) {
  const Bytes header = read_file_head(path, ROM_HEADER_BYTES);
  return header.size() == ROM_HEADER_BYTES && looks_like_rom_image(header);
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

bool is_rom_image_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(utf8_path(path), ec)) return false;
  return named_nds(path) || header_crc_matches(path);
}

std::optional<RomOperand> read_rom_operand(const std::string& path) {
  if (!is_rom_image_file(path)) return std::nullopt;
  RomOperand rom{path, read_whole_file(path), {}, {}};
  rom.layout = read_rom_image(rom.image);
  rom.archives = list_rom_archives(rom.image, rom.layout);
  return rom;
}

std::vector<std::string> rom_listing_lines(const RomOperand& rom) {
  std::size_t width = 0;
  for (const RomArchive& a : rom.archives) width = std::max(width, a.operand.size());
  std::vector<std::string> lines;
  for (const RomArchive& a : rom.archives) {
    lines.push_back(padded(a.operand, width, false) + "    " +
                    padded(std::to_string(a.size), BYTES_COLUMN, true) + " bytes    " +
                    counted(a.textures, "texture"));
  }
  return lines;
}

std::optional<std::string> rom_archive_folder(const RomArchive& archive) {
  const std::string path = rom_archive_path(archive);
  std::string folder;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    folder = folder.empty() ? name : join_path(folder, name);
    if (slash == path.size()) break;
    from = slash + 1;
  }
  if (archive.member) folder = join_path(folder, member_folder(*archive.member));
  return folder;
}

bool open_in_rom(Session& s, const RomOperand& rom, const RomArchive& archive) {
  const ByteView bytes = rom_archive_bytes(rom.image, rom.layout, archive);
  s.opened = s.doc().open_bytes(FileSource{rom.path}, Bytes(bytes.begin(), bytes.end()));
  if (!s.opened.ok()) s.show({MessageKind::error, std::string(texts::OPEN_ERROR), s.opened.failure});
  return s.opened.ok();
}

}  // namespace quibor::cli
