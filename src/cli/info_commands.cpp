#include "cli/info_commands.h"
#include "archive/utf8_path.h"
#include "cli/json_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_diff.h"
#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/rom_operand.h"
#include "cli/session.h"
#include "cli/texture_text.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/texts.h"
#include "exchange/contact_sheet.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PALETTE_CUT_SHORT = "palette cut short: the header says {}";

// ---- info ----

std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string info_header() {
  return "index  format   size         texel bytes  palette slots  colour 0     offset   note";
}

// The palette slots the swatches show and set-color edits: a palette that runs past the end of
// the file holds only those inside it.
std::size_t palette_slots(const TextureRecord& rec) {
  return rec.pal_data.size() / 2;
}

// What info notes about a texture: why the editor cannot show it, a palette cut short.
std::string info_note(const TextureRecord& rec) {
  std::string note;
  if (const auto why = not_shown_because(rec)) note = "not shown: " + not_shown_text(*why);
  if (palette_slots(rec) < rec.pal_len / 2) {
    note += (note.empty() ? "" : "; ") + texts::fill(PALETTE_CUT_SHORT, {counted(rec.pal_len / 2, "slot")});
  }
  return note;
}

std::string info_line(const TextureRecord& rec) {
  std::string line =
      padded(num(rec.id), 5, true) + "  " + padded(format_name(rec), 8, false) + " " +
      padded(size_text(rec), 13, false) + padded(num(rec.tex_len), 11, true) + "  " +
      padded(num(palette_slots(rec)), 13, true) + "  " +
      padded(parse_tex_param(rec.tex_param).color0_transparent ? "transparent" : "opaque", 11, false) + "  " +
      hex_text(rec.offset, 5);
  if (const std::string note = info_note(rec); !note.empty()) line += "  " + note;
  return line;
}

std::string info_json(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  std::string out = "{\"index\": " + num(rec.id) + ", \"format\": " + json_string(format_name(rec)) +
                    ", \"width\": " + num(p.width) + ", \"height\": " + num(p.height) +
                    ", \"texel_bytes\": " + num(rec.tex_len) +
                    ", \"palette_slots\": " + num(palette_slots(rec)) +
                    ", \"color0_transparent\": " + (p.color0_transparent ? "true" : "false") +
                    ", \"offset\": " + num(rec.offset) + ", \"palette\": [";
  const auto swatches = palette_swatches(rec.pal_data);
  for (std::size_t i = 0; i < swatches.size(); ++i)
    out += (i > 0 ? ", " : "") + json_string(swatches[i].text);
  out += "]";
  if (const std::string note = info_note(rec); !note.empty()) out += ", \"note\": " + json_string(note);
  return out + "}";
}

struct InfoRequest {
  std::vector<std::string> archives;
  std::vector<std::string> indices;  // as written, digits only
};

// The first operand is an archive; after it, one of digits only is an INDEX, unless it names a
// file (HeartGold's files are named 9, 29...).
InfoRequest split_info_operands(const std::vector<std::string>& operands) {
  InfoRequest request;
  for (const auto& operand : operands) {
    std::error_code ec;
    if (!request.archives.empty() && parse_decimal(operand) && !fs::exists(utf8_path(operand), ec)) {
      request.indices.push_back(operand);
    } else {
      request.archives.push_back(operand);
    }
  }
  return request;
}

// The records asked for, or nothing after the message about an index past the last texture.
std::optional<std::vector<const TextureRecord*>> chosen_records(Session& s,
                                                                const std::vector<std::string>& indices) {
  const auto& records = s.records();
  std::vector<const TextureRecord*> chosen;
  if (indices.empty()) {
    for (const auto& rec : records) chosen.push_back(&rec);
    return chosen;
  }
  for (const std::string& written : indices) {
    const std::uint64_t index = number_operand(written, "texture number");
    if (!s.has_texture(index, written)) return std::nullopt;
    chosen.push_back(&records[static_cast<std::size_t>(index)]);
  }
  return chosen;
}

// info of a NARC named whole: its members, as list shows them.
std::string narc_info_json(const NamedArchives& narc) {
  const auto members = narc_members(narc);
  std::string doc = "{\"archive\": " + json_string(narc.location.file) + ", \"members\": [";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const NarcMemberSummary& m = members[i];
    doc += (i > 0 ? ",\n  " : "\n  ") + std::string("{\"index\": ") + num(m.index) +
           ", \"size\": " + num(m.size) + ", \"particle_archive\": " + (m.textures ? "true" : "false") +
           (m.textures ? ", \"textures\": " + num(*m.textures) : std::string()) + "}";
  }
  return doc + (members.empty() ? "]}" : "\n]}");
}

// info of a ROM image named whole: its particle archives, as list shows them.
std::string rom_info_json(const NamedArchives& rom) {
  std::string doc = "{\"archive\": " + json_string(rom.location.file) + ", \"particle_archives\": [";
  for (std::size_t i = 0; i < rom.archives.size(); ++i) {
    const ListedArchive& a = rom.archives[i];
    doc += (i > 0 ? ",\n  " : "\n  ") + std::string("{\"operand\": ") + json_string(a.location.inner()) +
           ", \"size\": " + num(a.size) + ", \"textures\": " + num(a.textures) + "}";
  }
  return doc + (rom.archives.empty() ? "]}" : "\n]}");
}

}  // namespace

int run_list(Session& s, const Invocation& inv) {
  // The JSON of a listing is info's, which says all a line of it says and more.
  if (s.json) {
    s.json = false;
    return run_info(s, inv);
  }
  const NamedArchives named = name_operand(s.workspace(), inv.operands[0]);
  if (named.in_rom()) {
    for (const auto& line : rom_listing_lines(named.archives)) s.say(line);
    return EXIT_DONE;
  }
  if (named.many()) {
    for (const auto& member : narc_members(named)) s.say(member_line(member));
    return EXIT_DONE;
  }
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  for (const auto& rec : s.records()) s.say(summary_line(rec));
  return EXIT_DONE;
}

int run_info(Session& s, const Invocation& inv) {
  s.json = false;  // its document is made of the lines it says
  const InfoRequest request = split_info_operands(inv.operands);
  const bool several = request.archives.size() > 1;
  std::vector<std::string> documents;
  bool all_done = true;
  for (std::size_t a = 0; a < request.archives.size(); ++a) {
    const std::string& archive = request.archives[a];
    // With texture numbers every operand is one archive.
    const NamedArchives named =
        request.indices.empty() ? name_operand(s.workspace(), archive) : NamedArchives{};
    if (named.many()) {
      if (inv.has(opt::JSON)) {
        documents.push_back(named.in_rom() ? rom_info_json(named) : narc_info_json(named));
        continue;
      }
      if (several) s.say((a > 0 ? "\n" : "") + archive + ":");
      if (named.in_rom()) {
        for (const auto& line : rom_listing_lines(named.archives)) s.say(line);
      } else {
        for (const auto& member : narc_members(named)) s.say(member_line(member));
      }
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

namespace {

constexpr std::string_view MEMBER_COUNTS = "member count: {} and {}";
constexpr std::string_view MEMBER_ONLY_IN = "member {}: only in {}";
constexpr std::string_view MEMBER_KIND = "member {}: a particle archive in {} only";
constexpr std::string_view MEMBER_BYTES = "member {}: {} bytes and {}, not a particle archive";
constexpr std::string_view MEMBER_DIFFERS = "member {}: differs, not a particle archive";
constexpr std::string_view ONE_NARC = "{} is a NARC and {} is not: compare a member, as {}#N";
constexpr std::string_view ARCHIVE_ONLY_IN = "{}: only in {}";
constexpr std::string_view ROM_REST_DIFFERS = "the ROM images differ outside their particle archives";
constexpr std::string_view ONE_ROM =
    "{} is a ROM image and {} is not: compare one of its particle archives, as {}#PATH";
constexpr std::string_view ONE_ROM_PART =
    "{} names particle archives of a ROM image and {} does not: compare it with another part of one, or "
    "one archive with one archive";

// diff of two NARCs named whole, member by member: the particle archives as diff compares two
// archives, the other members by their bytes. diff's exit status.
int diff_narcs(Session& s, const NamedArchives& narc_a, const NamedArchives& narc_b) {
  struct Side {
    const NamedArchives& named;
    std::vector<NarcMemberSummary> members;
    const std::string& path;
    ByteView file() const { return named.container->bytes; }
    const Narc& layout() const { return *named.container->narc; }
    bool open(Session& session, std::size_t member) const {
      return session.open_listed(named, {Location{path, {}, member, {}}, 0, 0});
    }
  };
  const Side a{narc_a, narc_members(narc_a), narc_a.location.file};
  const Side b{narc_b, narc_members(narc_b), narc_b.location.file};
  bool identical = a.members.size() == b.members.size();
  if (!identical) s.say(texts::fill(MEMBER_COUNTS, {num(a.members.size()), num(b.members.size())}));
  for (std::size_t i = 0; i < std::max(a.members.size(), b.members.size()); ++i) {
    if (i >= a.members.size() || i >= b.members.size()) {
      s.say(texts::fill(MEMBER_ONLY_IN, {num(i), i < a.members.size() ? a.path : b.path}));
      continue;
    }
    const bool particles_a = a.members[i].textures.has_value(),
               particles_b = b.members[i].textures.has_value();
    if (particles_a && particles_b) {
      Session other(s.console(), s.shared_workspace());
      if (!a.open(s, i) || !b.open(other, i)) return EXIT_DIFF_TROUBLE;
      const ArchiveDiff diff =
          compare_archives(s.doc().bytes(), s.records(), other.doc().bytes(), other.records());
      for (const auto& line : describe_diff(diff)) s.say("member " + num(i) + ": " + line);
      identical = identical && diff.identical;
    } else if (particles_a != particles_b) {
      s.say(texts::fill(MEMBER_KIND, {num(i), particles_a ? a.path : b.path}));
      identical = false;
    } else if (narc_member(a.file(), a.layout(), i) != narc_member(b.file(), b.layout(), i)) {
      s.say(a.members[i].size == b.members[i].size
                ? texts::fill(MEMBER_DIFFERS, {num(i)})
                : texts::fill(MEMBER_BYTES, {num(i), num(a.members[i].size), num(b.members[i].size)}));
      identical = false;
    }
  }
  return identical ? EXIT_DONE : EXIT_REFUSED;
}

// The bytes of a ROM image outside its particle archives, as the pieces between them.
std::vector<ByteView> outside_archives(const NamedArchives& rom) {
  const ByteView image = rom.container->bytes;
  std::vector<std::pair<std::size_t, std::size_t>> taken;
  for (const ListedArchive& archive : rom.archives) {
    taken.emplace_back(static_cast<std::size_t>(archive.location.range.begin),
                       static_cast<std::size_t>(archive.location.range.end));
  }
  std::sort(taken.begin(), taken.end());
  std::vector<ByteView> pieces;
  std::size_t at = 0;
  for (const auto& [begin, end] : taken) {
    if (begin > at) pieces.push_back(image.subspan(at, begin - at));
    at = std::max(at, end);
  }
  pieces.push_back(image.subspan(at));
  return pieces;
}

// True when two lists of pieces hold the same bytes end to end, wherever the pieces break.
bool same_bytes(const std::vector<ByteView>& a, const std::vector<ByteView>& b) {
  std::size_t ia = 0, ib = 0, oa = 0, ob = 0;
  for (;;) {
    while (ia < a.size() && oa == a[ia].size()) ++ia, oa = 0;
    while (ib < b.size() && ob == b[ib].size()) ++ib, ob = 0;
    if (ia == a.size() || ib == b.size()) return ia == a.size() && ib == b.size();
    const std::size_t n = std::min(a[ia].size() - oa, b[ib].size() - ob);
    if (!std::equal(a[ia].begin() + static_cast<std::ptrdiff_t>(oa),
                    a[ia].begin() + static_cast<std::ptrdiff_t>(oa + n),
                    b[ib].begin() + static_cast<std::ptrdiff_t>(ob))) {
      return false;
    }
    oa += n, ob += n;
  }
}

// diff of two ROM images named whole or in part, particle archive by particle archive, matched
// by operand, each line after its operand ("a/0/2/9#12: texture 1: ..."); every other byte of
// two images named whole is compared as a whole. diff's exit status.
int diff_roms(Session& s, const NamedArchives& a, const NamedArchives& b) {
  std::map<std::string, const ListedArchive*> in_b;
  for (const ListedArchive& archive : b.archives) in_b.emplace(archive.location.inner(), &archive);
  bool identical = true;
  for (const ListedArchive& archive : a.archives) {
    const std::string operand = archive.location.inner();
    const auto match = in_b.find(operand);
    if (match == in_b.end()) {
      s.say(texts::fill(ARCHIVE_ONLY_IN, {operand, a.location.text()}));
      identical = false;
      continue;
    }
    Session other(s.console(), s.shared_workspace());
    if (!s.open_listed(a, archive) || !other.open_listed(b, *match->second)) return EXIT_DIFF_TROUBLE;
    const ArchiveDiff diff =
        compare_archives(s.doc().bytes(), s.records(), other.doc().bytes(), other.records());
    for (const auto& line : describe_diff(diff)) s.say(operand + ": " + line);
    identical = identical && diff.identical;
    in_b.erase(match);
  }
  for (const ListedArchive& archive : b.archives) {
    const std::string operand = archive.location.inner();
    if (!in_b.contains(operand)) continue;
    s.say(texts::fill(ARCHIVE_ONLY_IN, {operand, b.location.text()}));
    identical = false;
  }
  const bool whole = a.scope == NamedArchives::Scope::rom && b.scope == NamedArchives::Scope::rom;
  if (whole && !same_bytes(outside_archives(a), outside_archives(b))) {
    s.say(ROM_REST_DIFFERS);
    identical = false;
  }
  return identical ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace

int diff_text(Session& s, const Invocation& inv);

int run_diff(Session& s, const Invocation& inv) {
  if (!s.json) return diff_text(s, inv);
  std::vector<std::string> lines;
  s.capture = &lines;
  const int status = diff_text(s, inv);
  s.capture = nullptr;
  if (status == EXIT_DIFF_TROUBLE) return status;
  s.console().out_line("{\"a\": " + json_string(inv.operands[0]) +
                       ", \"b\": " + json_string(inv.operands[1]) +
                       ", \"identical\": " + (status == EXIT_DONE ? "true" : "false") +
                       ", \"differences\": " + json_strings(lines) + "}");
  return status;
}

int diff_text(Session& s, const Invocation& inv) {
  try {
    const std::string& first = inv.operands[0];
    const std::string& second = inv.operands[1];
    NamedArchives a = name_operand(s.workspace(), first);
    NamedArchives b = name_operand(s.workspace(), second);
    // A NARC in a ROM image is compared with a NARC file as that NARC.
    if (a.scope == NamedArchives::Scope::narc && b.scope == NamedArchives::Scope::rom_part)
      b = narc_of_part(b).value_or(std::move(b));
    if (b.scope == NamedArchives::Scope::narc && a.scope == NamedArchives::Scope::rom_part)
      a = narc_of_part(a).value_or(std::move(a));
    if (a.in_rom() && b.in_rom()) return diff_roms(s, a, b);
    if (a.in_rom() || b.in_rom()) {
      const bool part = (a.in_rom() ? a : b).scope == NamedArchives::Scope::rom_part;
      const std::string& rom = a.in_rom() ? first : second;
      const std::string& other = a.in_rom() ? second : first;
      s.fail(part ? texts::fill(ONE_ROM_PART, {rom, other}) : texts::fill(ONE_ROM, {rom, other, rom}));
      return EXIT_DIFF_TROUBLE;
    }
    if (a.many() && b.many()) return diff_narcs(s, a, b);
    if (a.many() || b.many()) {
      const std::string& narc = a.many() ? first : second;
      s.fail(texts::fill(ONE_NARC, {narc, a.many() ? second : first, narc}));
      return EXIT_DIFF_TROUBLE;
    }
    Session other(s.console(), s.shared_workspace());
    if (!s.open(first) || !other.open(second)) return EXIT_DIFF_TROUBLE;
    const Document& doc_a = s.doc();
    const Document& doc_b = other.doc();
    const ArchiveDiff diff = compare_archives(doc_a.bytes(), doc_a.records(), doc_b.bytes(), doc_b.records());
    for (const auto& line : describe_diff(diff)) s.say(line);
    return diff.identical ? EXIT_DONE : EXIT_REFUSED;
  } catch (const std::exception& e) {
    // Anything unexpected is trouble, never a verdict of "different".
    s.fail(e.what());
    return EXIT_DIFF_TROUBLE;
  }
}

}  // namespace quibor::cli
