#include "cli/info_commands.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_diff.h"
#include "archive/file_io.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/rom_operand.h"
#include "cli/session.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/texts.h"
#include "exchange/contact_sheet.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOT_SHOWN_COMPRESSED = "COMP4x4 with compression data";

constexpr std::string_view SHEET_SAVED = "Sheet: {} of {} saved as {}";
constexpr std::string_view SHEETS_SAVED = "Sheet: {} saved in {}";
constexpr std::string_view SHEET_TOO_LARGE_HINT =
    " Give -o a folder for one sheet per archive, or a smaller --scale.";
constexpr std::string_view SAME_SHEET = "{} and {} would both be drawn on {}";
constexpr std::string_view NOT_A_SCALE = "'{}' is not a scale: give a whole number from 1 to {}";

std::string hex_offset(std::uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%05llX", static_cast<unsigned long long>(offset));
  return text;
}

const std::string& not_shown_too_large() {
  static const std::string text =
      "over the size limit (" + num(MAX_IMAGE_SIDE) + "x" + num(MAX_IMAGE_SIDE) + " pixels)";
  return text;
}

// Why the editor would refuse to show a texture, read from its header alone (no decode).
std::optional<std::string_view> not_shown_because(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  if (p.format == TextureFormat::comp4x4 && rec.t44_len > 0) return NOT_SHOWN_COMPRESSED;
  if (std::uint64_t{p.width} * p.height > MAX_IMAGE_PIXELS) return not_shown_too_large();
  return std::nullopt;
}

std::string format_name(const TextureRecord& rec) {
  return get_format_name(static_cast<int>(parse_tex_param(rec.tex_param).format));
}

std::string size_text(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  return num(p.width) + "x" + num(p.height);
}

// ---- info ----

std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string info_header() {
  return "index  format   size         texel bytes  palette slots  colour 0     offset   note";
}

std::string info_line(const TextureRecord& rec) {
  std::string line =
      padded(num(rec.id), 5, true) + "  " + padded(format_name(rec), 8, false) + " " +
      padded(size_text(rec), 13, false) + padded(num(rec.tex_len), 11, true) + "  " +
      padded(num(rec.pal_len / 2), 13, true) + "  " +
      padded(parse_tex_param(rec.tex_param).color0_transparent ? "transparent" : "opaque", 11, false) + "  " +
      hex_offset(rec.offset);
  if (const auto why = not_shown_because(rec)) line += "  not shown: " + std::string(*why);
  return line;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (a stray byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0 || text.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
    return 0;
  }
  return n;
}

// A JSON string of any bytes. A byte that is not part of well-formed UTF-8 (a file name is
// bytes) is written as \udcXX, XX the byte, as Python's surrogateescape reads it, so the output
// stays valid UTF-8 and the name can be had back exactly.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const char c = text.front();
    const auto u = static_cast<unsigned char>(c);
    const std::size_t n = utf8_length(text);
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || n == 0) {
      std::snprintf(escape, sizeof escape, "\\u%04x", n == 0 ? 0xDC00u + u : u);
      out += escape;
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n == 0 ? 1 : n);
  }
  return out + "\"";
}

std::string info_json(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  std::string out = "{\"index\": " + num(rec.id) + ", \"format\": " + json_string(format_name(rec)) +
                    ", \"width\": " + num(p.width) + ", \"height\": " + num(p.height) +
                    ", \"texel_bytes\": " + num(rec.tex_len) +
                    ", \"palette_slots\": " + num(rec.pal_len / 2) +
                    ", \"color0_transparent\": " + (p.color0_transparent ? "true" : "false") +
                    ", \"offset\": " + num(rec.offset) + ", \"palette\": [";
  const auto swatches = palette_swatches(rec.pal_data);
  for (std::size_t i = 0; i < swatches.size(); ++i)
    out += (i > 0 ? ", " : "") + json_string(swatches[i].text);
  out += "]";
  if (const auto why = not_shown_because(rec))
    out += ", \"note\": " + json_string("not shown: " + std::string(*why));
  return out + "}";
}

struct InfoRequest {
  std::vector<std::string> archives;
  std::vector<std::uint64_t> indices;
};

InfoRequest split_info_operands(const std::vector<std::string>& operands) {
  InfoRequest request;
  for (const auto& operand : operands) {
    if (const auto index = parse_decimal(operand)) {
      request.indices.push_back(*index);
    } else {
      request.archives.push_back(operand);
    }
  }
  if (request.archives.empty()) throw UsageError("no archive given");
  return request;
}

// The records asked for, or nothing after the message about an index past the last texture.
std::optional<std::vector<const TextureRecord*>> chosen_records(Session& s,
                                                                const std::vector<std::uint64_t>& indices) {
  const auto& records = s.records();
  std::vector<const TextureRecord*> chosen;
  if (indices.empty()) {
    for (const auto& rec : records) chosen.push_back(&rec);
    return chosen;
  }
  for (const std::uint64_t index : indices) {
    if (!s.has_texture(index)) return std::nullopt;
    chosen.push_back(&records[static_cast<std::size_t>(index)]);
  }
  return chosen;
}

// info of a NARC named whole: its members, as list shows them.
std::string narc_info_json(const NarcOperand& narc) {
  std::string doc = "{\"archive\": " + json_string(narc.path) + ", \"members\": [";
  for (std::size_t i = 0; i < narc.members.size(); ++i) {
    const NarcMemberSummary& m = narc.members[i];
    doc += (i > 0 ? ",\n  " : "\n  ") + std::string("{\"index\": ") + num(m.index) +
           ", \"size\": " + num(m.size) + ", \"particle_archive\": " + (m.textures ? "true" : "false") +
           (m.textures ? ", \"textures\": " + num(*m.textures) : std::string()) + "}";
  }
  return doc + (narc.members.empty() ? "]}" : "\n]}");
}

// info of a ROM image named whole: its particle archives, as list shows them.
std::string rom_info_json(const RomOperand& rom) {
  std::string doc = "{\"archive\": " + json_string(rom.path) + ", \"particle_archives\": [";
  for (std::size_t i = 0; i < rom.archives.size(); ++i) {
    const RomArchive& a = rom.archives[i];
    doc += (i > 0 ? ",\n  " : "\n  ") + std::string("{\"operand\": ") + json_string(a.operand) +
           ", \"size\": " + num(a.size) + ", \"textures\": " + num(a.textures) + "}";
  }
  return doc + (rom.archives.empty() ? "]}" : "\n]}");
}

}  // namespace

int run_list(Session& s, const Invocation& inv) {
  if (const auto rom = read_rom_operand(inv.operands[0])) {
    for (const auto& line : rom_listing_lines(*rom)) s.say(line);
    return EXIT_DONE;
  }
  if (const auto narc = read_narc_operand(parse_archive_operand(inv.operands[0]))) {
    for (const auto& member : narc->members) s.say(narc_listing_line(member));
    return EXIT_DONE;
  }
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  for (const auto& rec : s.records()) s.say(summary_line(rec));
  return EXIT_DONE;
}

int run_info(Session& s, const Invocation& inv) {
  const InfoRequest request = split_info_operands(inv.operands);
  const bool several = request.archives.size() > 1;
  std::vector<std::string> documents;
  bool all_done = true;
  for (std::size_t a = 0; a < request.archives.size(); ++a) {
    const std::string& archive = request.archives[a];
    if (const auto rom = request.indices.empty() ? read_rom_operand(archive) : std::nullopt) {
      if (inv.has(opt::JSON)) {
        documents.push_back(rom_info_json(*rom));
        continue;
      }
      if (several) s.say((a > 0 ? "\n" : "") + archive + ":");
      for (const auto& line : rom_listing_lines(*rom)) s.say(line);
      continue;
    }
    if (const auto narc =
            request.indices.empty() ? read_narc_operand(parse_archive_operand(archive)) : std::nullopt) {
      if (inv.has(opt::JSON)) {
        documents.push_back(narc_info_json(*narc));
        continue;
      }
      if (several) s.say((a > 0 ? "\n" : "") + archive + ":");
      for (const auto& member : narc->members) s.say(narc_listing_line(member));
      continue;
    }
    const bool opened = s.open(archive);
    const auto records = opened ? chosen_records(s, request.indices) : std::nullopt;
    if (!records) {
      all_done = false;
      if (inv.has(opt::JSON)) {
        const std::string why = opened ? "no such texture" : s.opened.failure;
        documents.push_back("{\"archive\": " + json_string(archive) + ", \"error\": " + json_string(why) +
                            "}");
      }
      continue;
    }
    if (inv.has(opt::JSON)) {
      std::string doc = "{\"archive\": " + json_string(archive) + ", \"textures\": [";
      for (std::size_t i = 0; i < records->size(); ++i)
        doc += (i > 0 ? ",\n  " : "\n  ") + info_json(*(*records)[i]);
      documents.push_back(doc + (records->empty() ? "]}" : "\n]}"));
      continue;
    }
    if (several) s.say((a > 0 ? "\n" : "") + archive + ":");
    if (records->empty()) {
      s.say("no textures");
      continue;
    }
    s.say(info_header());
    for (const TextureRecord* rec : *records) s.say(info_line(*rec));
  }
  if (inv.has(opt::JSON)) {
    if (!several) {
      if (!documents.empty()) s.say(documents.front());
    } else {
      std::string list = "[";
      for (std::size_t i = 0; i < documents.size(); ++i) list += (i > 0 ? ",\n" : "") + documents[i];
      s.say(list + "]");
    }
  }
  return all_done ? EXIT_DONE : EXIT_REFUSED;
}

// ---- diff ----

int run_diff(Session& s, const Invocation& inv) {
  try {
    Session other(s.console());
    if (!s.open(inv.operands[0]) || !other.open(inv.operands[1])) return EXIT_DIFF_TROUBLE;
    const Document& a = s.doc();
    const Document& b = other.doc();
    const ArchiveDiff diff = compare_archives(a.bytes(), a.records(), b.bytes(), b.records());
    for (const auto& line : describe_diff(diff)) s.say(line);
    return diff.identical ? EXIT_DONE : EXIT_REFUSED;
  } catch (const std::exception& e) {
    // Anything unexpected is trouble, never a verdict of "different".
    s.fail(e.what());
    return EXIT_DIFF_TROUBLE;
  }
}

// ---- sheet ----

namespace {

std::string heading(const std::string& archive, std::size_t count) {
  // An archive in a ROM image is named by its path there, which holds slashes of its own.
  const ArchiveOperand operand = parse_archive_operand(archive);
  const std::string name = operand.in_rom ? fs::path(operand.path).filename().string() + "#" + *operand.in_rom
                                          : fs::path(archive).filename().string();
  return name + ": " + (count == 0 ? std::string("no textures") : counted(count, "texture"));
}

// The open archive's textures as a sheet section: each decoded as the window would show it,
// except those the editor cannot show, which are not decoded at all.
SheetSection sheet_section(Session& s, const std::string& archive) {
  const auto& records = s.records();
  SheetSection section{heading(archive, records.size()), {}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TextureRecord& rec = records[i];
    SheetTexture tex{std::nullopt, {num(i) + " " + format_name(rec), size_text(rec)}};
    if (const auto why = not_shown_because(rec)) {
      tex.label.push_back(*why == NOT_SHOWN_COMPRESSED ? "compressed" : "too large");
    } else {
      if (auto image = s.doc().decode(i)) {
        tex.image = std::move(*image);
      } else {
        tex.label.push_back("not shown");
      }
    }
    section.textures.push_back(std::move(tex));
  }
  return section;
}

std::uint32_t scale_option(const Invocation& inv) {
  const auto text = inv.value(opt::SCALE);
  if (!text) return 0;
  const auto value = parse_decimal(*text);
  if (!value || *value < 1 || *value > SHEET_MAX_SCALE) {
    throw UsageError(texts::fill(NOT_A_SCALE, {*text, num(SHEET_MAX_SCALE)}));
  }
  return static_cast<std::uint32_t>(*value);
}

bool names_folder(const std::string& output) {
  std::error_code ec;
  return output.ends_with('/') || fs::is_directory(output, ec);
}

void write_sheet(const std::string& path, const std::vector<SheetSection>& sections, std::uint32_t scale) {
  try {
    write_png_file(path, make_contact_sheet(sections, scale).image);
  } catch (const ImageTooLarge& e) {
    throw ImageTooLarge(std::string(e.what()) + std::string(SHEET_TOO_LARGE_HINT));
  }
}

// Each archive's sheet in `folder`; refuses two archives of the same name.
int sheets_into_folder(Session& s, const std::vector<std::string>& archives, const std::string& folder,
                       std::uint32_t scale) {
  std::map<std::string, std::string> owner;
  for (const auto& archive : archives) {
    const std::string target = (fs::path(folder) / fs::path(archive).stem()).string() + ".png";
    const auto [it, fresh] = owner.emplace(target, archive);
    if (!fresh) {
      s.fail(texts::fill(SAME_SHEET, {it->second, archive, target}));
      return EXIT_REFUSED;
    }
  }
  make_folders(folder);
  std::size_t written = 0, failed = 0;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    s.console().progress(i, archives.size(), archives[i]);
    s.set_prefix(archives[i] + ": ");
    if (!s.open(archives[i])) {
      ++failed;
      continue;
    }
    write_sheet((fs::path(folder) / fs::path(archives[i]).stem()).string() + ".png",
                {sheet_section(s, archives[i])}, scale);
    ++written;
  }
  s.set_prefix("");
  s.console().end_progress();
  s.say(texts::fill(SHEETS_SAVED, {counted(written, "sheet"), folder}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace

int run_sheet(Session& s, const Invocation& inv) {
  const std::uint32_t scale = scale_option(inv);
  const std::string& output = inv.output();
  if (names_folder(output)) return sheets_into_folder(s, inv.operands, output, scale);
  std::vector<SheetSection> sections;
  std::size_t textures = 0, failed = 0;
  for (std::size_t i = 0; i < inv.operands.size(); ++i) {
    s.console().progress(i, inv.operands.size(), inv.operands[i]);
    s.set_prefix(inv.operands[i] + ": ");
    if (!s.open(inv.operands[i])) {
      ++failed;
      continue;
    }
    sections.push_back(sheet_section(s, inv.operands[i]));
    textures += sections.back().textures.size();
  }
  s.set_prefix("");
  s.console().end_progress();
  if (sections.empty()) return EXIT_REFUSED;
  write_sheet(output, sections, scale);
  s.say(
      texts::fill(SHEET_SAVED, {counted(textures, "texture"), counted(sections.size(), "archive"), output}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace quibor::cli
