// import and import-all: PNG files into textures, then Save.
#include "archive/utf8_path.h"
#include "cli/transfer_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "archive/file_io.h"
#include "archive/narc.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/rom_operand.h"
#include "cli/session.h"
#include "cli/unused_entries.h"
#include "codec/rgb555.h"
#include "editor/document.h"
#include "editor/notes.h"
#include "editor/quality.h"
#include "editor/report.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOT_A_FOLDER = "{} is not a folder";
constexpr std::string_view NO_PNG_FOUND = "no texture_NN.png for the {} of {} in {}";
constexpr std::string_view IMPORTS_FAILED = "{} of {} imports failed; nothing was written";
constexpr std::string_view IMPORT_SUMMARY = "{} imported, {} unchanged, {} refused";
constexpr std::string_view TWO_PNGS = "{} and {} are both texture {}; keep one of them";
constexpr std::string_view UNUSED_NAME = "{} was not used: the name is not texture_NN.png";
constexpr std::string_view UNUSED_INDEX = "{} was not used: the archive has {}";
constexpr std::string_view NO_MEMBER_FOLDER = "no NNNN folder for the {} of {} in {}";
constexpr std::string_view UNDER_MIN_PSNR =
    "texture {} would come out at PSNR {} dB, under --min-psnr {}; not imported";
constexpr std::string_view NO_ARCHIVE_FOLDER = "no folder for any of the {} of {} in {}";
constexpr std::string_view NOTHING_IMPORTED =
    "nothing was imported, and {} in {} {} not used; nothing was written";

// The texture a file name stands for: texture_03.png as export writes it, or texture_3.png.
std::optional<std::uint64_t> texture_of_name(std::string_view name) {
  constexpr std::string_view HEAD = "texture_";
  constexpr std::string_view TAIL = ".png";
  if (!name.starts_with(HEAD) || !name.ends_with(TAIL) || name.size() < HEAD.size() + TAIL.size()) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(HEAD.size(), name.size() - HEAD.size() - TAIL.size());
  const auto idx = parse_decimal(digits);
  if (!idx || (digits != num(*idx) && name != texture_file_name(static_cast<std::size_t>(*idx))))
    return std::nullopt;
  return idx;
}

// How both imports match the image (--original-palette, --dither), and the least quality they
// accept (--min-psnr).
struct ImportWay {
  ImportOptions options;
  std::optional<double> min_psnr;
};

ImportWay import_options(const Invocation& inv) {
  ImportWay way{
      {inv.has(opt::ORIGINAL_PALETTE) ? ImportPalette::original_palette : ImportPalette::new_palette,
       inv.has(opt::DITHER) ? ErrorDiffusion::floyd_steinberg : ErrorDiffusion::off},
      std::nullopt};
  if (inv.has(opt::MIN_PSNR)) way.min_psnr = real_option(inv, opt::MIN_PSNR, 0.0, false);
  return way;
}

std::string decibels(double db) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", db);
  return buffer;
}

// What --json says of one texture: its PNG, its index and what was done ("imported",
// "unchanged", "refused"), then `more` (members of the object, each after ", ").
void add_item(Session& s, const std::string& png, std::size_t idx, std::string_view done,
              std::string more = {}) {
  if (!s.json) return;
  s.items.push_back("{\"png\": " + json_string(png) + ", \"texture\": " + num(idx) + ", \"done\": \"" +
                    std::string(done) + "\"" + more + "}");
}

// ", \"exact\": false, \"psnr_rgb\": 36.09, \"psnr_alpha\": null, \"palette_reduction\": null"
std::string quality_members(const ImportResult& result) {
  const std::optional<Quality>& quality = result.quality;
  const auto part = [](double mse) { return mse == 0.0 ? std::optional<double>() : psnr_db(mse); };
  std::string out = ", \"exact\": " + std::string(quality && quality->exact() ? "true" : "false");
  out += ", \"psnr_rgb\": " + json_number(quality ? part(quality->rgb_mse) : std::nullopt);
  out += ", \"psnr_alpha\": " + json_number(quality ? part(quality->alpha_mse) : std::nullopt);
  out += ", \"palette_reduction\": ";
  if (const auto& r = result.palette_reduction) {
    out += "{\"palette_slots\": " + num(r->palette_slots) + ", \"reserved\": " + num(r->reserved) +
           ", \"image_colours\": " + num(r->image_colors) + ", \"kept_colours\": " + num(r->kept_colors) +
           "}";
  } else {
    out += "null";
  }
  return out;
}

// The bytes of the PNG named `png` for texture `idx`, read once for all an import does with them;
// nothing, after saying why, when it cannot be read.
std::optional<Bytes> read_png(Session& s, std::size_t idx, const std::string& png) {
  try {
    return read_input(png);
  } catch (const Failure& e) {
    add_item(s, png, idx, "refused");
    s.show({MessageKind::error, str(texts::ERROR), e.what()});
    return std::nullopt;
  }
}

// Imports `file`, the PNG named `png`, into texture `idx`, with the editor's boxes for what went
// wrong; adds to `done` the line that says so, how close the texture now comes to the image, and
// how the palette reduced the image's colours when it did; with `unchanged`, an import that
// changed nothing sets it and says so instead. False when the import was refused or failed.
bool import_one(Session& s, std::size_t idx, const std::string& png, const PngFile& file,
                const ImportWay& way, Lines& done, bool* unchanged = nullptr) {
  const ImportResult result = s.doc().import_png(idx, file, way.options);
  s.show_notices(result);
  if (result.status == CommandStatus::refused) {
    const auto* texture_refusal = std::get_if<Refusal>(&*result.refusal);
    add_item(s, png, idx, "refused");
    if (texture_refusal) {
      if (auto box = import_refused_message(Front::command_line, idx, *texture_refusal, file.bytes()))
        s.show(*box);
    } else {
      s.show(*result.refusal);
    }
    return false;
  }
  if (!result.ok()) {
    add_item(s, png, idx, "refused");
    s.show(import_failed_message(result));
    return false;
  }
  if (unchanged && result.image_unchanged) {
    *unchanged = true;
    add_item(s, png, idx, "unchanged");
    if (s.verbose) done.push_back(s.prefix + imported_message(Front::command_line, result).text);
    return true;
  }
  const std::optional<Quality>& quality = result.quality;
  const auto psnr = quality ? lowest_psnr_db(*quality) : std::nullopt;
  if (psnr && way.min_psnr && *psnr < *way.min_psnr) {
    add_item(s, png, idx, "refused", quality_members(result));
    s.fail(s.prefix + texts::fill(UNDER_MIN_PSNR, {num(idx), decibels(*psnr), decibels(*way.min_psnr)}));
    return false;
  }
  add_item(s, png, idx, "imported", quality_members(result));
  // import says "updated" also of a PNG that changed nothing; import-all counts those apart.
  ImportResult told = result;
  told.image_unchanged = false;
  done.push_back(s.line_of(imported_message(Front::command_line, told)));
  for (const std::string& note : import_notes(result)) done.push_back(s.prefix + note);
  if (const auto low = quality ? low_quality_text(idx, *quality) : std::nullopt) s.warn(s.prefix + *low);
  return true;
}

}  // namespace

namespace {

// The command, then with --json the document of what it did: every texture tried, the counts,
// and whether OUT was written.
int with_json(Session& s, const Invocation& inv, int (*command)(Session&, const Invocation&)) {
  const int status = command(s, inv);
  if (!s.json) return status;
  const auto count = [&](std::string_view done) {
    const std::string member = "\"done\": \"" + std::string(done) + "\"";
    return num(static_cast<std::uint64_t>(
        std::count_if(s.items.begin(), s.items.end(),
                      [&](const std::string& item) { return item.find(member) != std::string::npos; })));
  };
  s.console().out_line("{\"archive\": " + json_string(inv.operands[0]) +
                       ", \"output\": " + json_string(inv.output()) +
                       ", \"written\": " + (status == EXIT_DONE ? "true" : "false") +
                       ", \"imported\": " + count("imported") + ", \"unchanged\": " + count("unchanged") +
                       ", \"refused\": " + count("refused") + ", \"textures\": " + json_list(s.items) + "}");
  return status;
}

int import_text(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  if (!s.spares_inputs(inv.output(), {inv.operands[2]})) return EXIT_REFUSED;
  if (!s.open(inv.operands[0]) || !s.has_texture(idx, inv.operands[1])) return EXIT_REFUSED;
  Lines done;
  const auto texture = static_cast<std::size_t>(idx);
  const auto file = read_png(s, texture, inv.operands[2]);
  if (!file || !import_one(s, texture, inv.operands[2], PngFile(*file), import_options(inv), done))
    return EXIT_REFUSED;
  return s.save(inv.output(), done) ? EXIT_DONE : EXIT_REFUSED;
}

struct ImportCount {
  std::size_t done = 0;
  std::size_t unchanged = 0;
  std::size_t failed = 0;
  Lines lines;                      // what each import did
  std::vector<std::string> inputs;  // every PNG read

  void add(const ImportCount& n) {
    done += n.done;
    unchanged += n.unchanged;
    failed += n.failed;
    lines.insert(lines.end(), n.lines.begin(), n.lines.end());
    inputs.insert(inputs.end(), n.inputs.begin(), n.inputs.end());
  }
};

// The one line a batch ends with, --quiet or not: "6 textures imported, 2,508 unchanged, 0 refused".
void say_imported(Session& s, const ImportCount& n) {
  if (s.json) return;
  s.say(texts::fill(IMPORT_SUMMARY, {grouped(n.done) + (n.done == 1 ? " texture" : " textures"),
                                     grouped(n.unchanged), grouped(n.failed)}));
}

int save_imported(Session& s, const std::string& output, const ImportCount& n) {
  if (!s.spares_inputs(output, n.inputs) || !s.save(output, n.lines)) return EXIT_REFUSED;
  say_imported(s, n);
  return EXIT_DONE;
}

// The PNG of each texture found in `folder`, by index, with a warning for every entry left
// unused (the folders and PNGs among them added to `unused`); nothing, with a message, when two
// files name the same texture.
std::optional<std::map<std::size_t, std::string>> texture_pngs(Session& s, const std::string& folder,
                                                               std::size_t count, std::size_t& unused) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(utf8_path(folder), ec)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  std::map<std::size_t, std::string> pngs;
  bool clash = false;
  for (const auto& entry : entries) {
    const std::string shown = join_path(folder, utf8_text(entry.filename()));
    if (s.only_pngs && !s.only_pngs->contains(utf8_text(entry.lexically_normal().generic_u8string())))
      continue;
    const auto idx = texture_of_name(utf8_text(entry.filename()));
    if (!idx) {
      s.warn(texts::fill(UNUSED_NAME, {shown}));
      if (counts_as_unused(entry)) ++unused;
    } else if (*idx >= count) {
      s.warn(texts::fill(UNUSED_INDEX, {shown, counted(count, "texture")}));
      ++unused;
    } else if (const auto [it, fresh] = pngs.emplace(static_cast<std::size_t>(*idx), shown); !fresh) {
      s.fail(texts::fill(TWO_PNGS, {it->second, shown, num(*idx)}));
      clash = true;
    }
  }
  if (clash) return std::nullopt;
  return pngs;
}

// True when `png` holds exactly what texture `idx` shows now. Never for an indexed PNG: its
// indices may differ where its colours do not, and the import tells.
bool shows_the_texture(Session& s, std::size_t idx, const PngFile& png) {
  const auto shown = s.doc().decode(idx);
  if (!shown) return false;
  try {
    const SourceImage& image = png.image();
    return !image.paletted() && images_equal(&image.rgba, &*shown);
  } catch (const std::exception&) {
    return false;  // the import says what is wrong with the file
  }
}

// Imports each PNG into its texture of the open archive. Every import is tried, so one run
// lists every PNG that needs fixing. With `job`, the archive is a step of the job's bar, drawn by
// the caller; else the PNGs are the steps of a bar of their own.
ImportCount import_pngs(Session& s, const std::map<std::size_t, std::string>& pngs, const ImportWay& options,
                        JobBar* job = nullptr) {
  ImportCount n;
  std::optional<JobBar> own;
  if (job == nullptr) own.emplace(s.console(), pngs.size());
  for (const auto& [idx, png] : pngs) {
    n.inputs.push_back(png);
    if (own) own->step(png);
    s.set_prefix(png + ": ");
    const auto bytes = read_png(s, idx, png);
    if (!bytes) {
      ++n.failed;
      continue;
    }
    // One decoding for the comparison, the import and its quality.
    const PngFile file(*bytes);
    // A texture the PNG shows as it is needs no import, even where the import would refuse.
    if (shows_the_texture(s, idx, file)) {
      add_item(s, png, idx, "unchanged");
      if (s.verbose) n.lines.push_back(s.prefix + import_unchanged_message(idx).text);
      ++n.unchanged;
    } else if (bool same = false; import_one(s, idx, png, file, options, n.lines, &same)) {
      ++(same ? n.unchanged : n.done);
    } else {
      ++n.failed;
    }
  }
  s.set_prefix("");
  return n;
}

// When folders or PNGs were left unused and nothing was imported, the edit was most likely under
// the wrong name: said, and nothing is written.
bool nothing_but_unused(Session& s, const ImportCount& n, std::size_t unused, const std::string& dir) {
  if (unused == 0 || n.done > 0) return false;
  for (const auto& line : n.lines) s.tell(line);
  s.fail(texts::fill(NOTHING_IMPORTED, {unused == 1 ? std::string("1 entry") : num(unused) + " entries", dir,
                                        unused == 1 ? "was" : "were"}));
  return true;
}

// When an import failed: what the others did, then how many failed; nothing is written.
bool imports_failed(Session& s, const ImportCount& n) {
  if (n.failed == 0) return false;
  for (const auto& line : n.lines) s.tell(line);
  s.fail(texts::fill(IMPORTS_FAILED, {num(n.failed), num(n.done + n.failed)}));
  return true;
}

// import-all of a whole NARC: folder/NNNN/texture_NN.png into member NNNN, where folder is
// DIR/<narc name> (as export-all writes it) or else DIR itself. Written only when all succeed.
int import_all_narc(Session& s, const NamedArchives& narc, const std::string& dir, const std::string& output,
                    const ImportWay& options) {
  const std::string& path = narc.location.file;
  std::error_code ec;
  if (!fs::is_directory(utf8_path(dir), ec)) {
    s.fail(texts::fill(NOT_A_FOLDER, {dir}));
    return EXIT_REFUSED;
  }
  std::string root = join_path(dir, utf8_text(utf8_path(path).stem()));
  if (!fs::is_directory(utf8_path(root), ec)) root = dir;
  // The members are edited one after another in one transaction of the document, so one Save
  // writes them all into the NARC together.
  std::size_t particle_archives = 0;
  std::size_t folders = 0;
  std::size_t unused = 0;
  std::set<fs::path> taken;
  ImportCount total;
  const Document::Transaction step(s.doc(), str(texts::STEP_IMPORT_ALL));
  JobBar bar(s.console(), narc.archives.size());
  for (const ListedArchive& member : narc.archives) {
    bar.step(member.location.text());
    ++particle_archives;
    const std::string folder = join_path(root, *listed_folder(narc, member));
    taken.insert(utf8_path(folder));
    if (!fs::is_directory(utf8_path(folder), ec)) continue;
    ++folders;
    std::optional<std::map<std::size_t, std::string>> pngs;
    if (s.open_listed(narc, member)) pngs = texture_pngs(s, folder, s.records().size(), unused);
    if (!pngs) {
      ++total.failed;
      continue;
    }
    total.add(import_pngs(s, *pngs, options, &bar));
  }
  bar.end();
  unused += warn_unused_entries(s, utf8_path(root), taken, path);
  if (folders == 0) {
    s.fail(texts::fill(NO_MEMBER_FOLDER, {counted(particle_archives, "particle archive"), path, root}));
    return EXIT_REFUSED;
  }
  if (imports_failed(s, total) || nothing_but_unused(s, total, unused, dir)) return EXIT_REFUSED;
  return save_imported(s, output, total);
}

// import-all of a ROM image named whole or in part: DIR/<path>[/NNNN]/texture_NN.png into that
// particle archive, as export-all writes them, all in one transaction of the document; the image
// is written once, only when every import succeeded and no archive grew.
int import_all_rom(Session& s, const NamedArchives& rom, const std::string& dir, const std::string& output,
                   const ImportWay& options) {
  std::error_code ec;
  if (!fs::is_directory(utf8_path(dir), ec)) {
    s.fail(texts::fill(NOT_A_FOLDER, {dir}));
    return EXIT_REFUSED;
  }
  std::size_t folders = 0;
  std::size_t unused = 0;
  std::set<fs::path> taken;
  ImportCount total;
  // Named in part, the folders of the image's other archives are no edits left unused either.
  if (rom.scope == NamedArchives::Scope::rom_part) {
    for (const ListedArchive& archive : list_archives(*rom.container)) {
      if (const auto sub = rom_archive_folder(archive.location))
        taken.insert(utf8_path(dir) / utf8_path(*sub));
    }
  }
  const Document::Transaction step(s.doc(), str(texts::STEP_IMPORT_ALL));
  JobBar bar(s.console(), rom.archives.size());
  for (const ListedArchive& archive : rom.archives) {
    bar.step(archive.location.text());
    const auto sub = rom_archive_folder(archive.location);
    if (sub) taken.insert(utf8_path(dir) / utf8_path(*sub));
    if (!sub || !fs::is_directory(utf8_path(join_path(dir, *sub)), ec)) continue;
    ++folders;
    std::optional<std::map<std::size_t, std::string>> pngs;
    if (s.open_listed(rom, archive)) pngs = texture_pngs(s, join_path(dir, *sub), s.records().size(), unused);
    if (!pngs) {
      ++total.failed;
      continue;
    }
    total.add(import_pngs(s, *pngs, options, &bar));
    if (const auto why = s.doc().misfit()) {
      s.fail(*why);
      ++total.failed;
    }
  }
  bar.end();
  unused += warn_unused_entries(s, utf8_path(dir), taken, rom.location.file);
  if (folders == 0) {
    s.fail(texts::fill(NO_ARCHIVE_FOLDER,
                       {counted(rom.archives.size(), "particle archive"), rom.location.text(), dir}));
    return EXIT_REFUSED;
  }
  if (imports_failed(s, total) || nothing_but_unused(s, total, unused, dir) ||
      !s.spares_inputs(output, total.inputs))
    return EXIT_REFUSED;
  if (!s.save(output, total.lines)) return EXIT_REFUSED;
  say_imported(s, total);
  return EXIT_DONE;
}

int import_all_text(Session& s, const Invocation& inv) {
  const std::string& archive = inv.operands[0];
  const std::string& folder = inv.operands[1];
  const ImportWay options = import_options(inv);
  const NamedArchives named = name_operand(s.workspace(), archive);
  if (named.in_rom()) return import_all_rom(s, named, folder, inv.output(), options);
  if (named.many()) return import_all_narc(s, named, folder, inv.output(), options);
  if (!s.open(archive)) return EXIT_REFUSED;
  const std::size_t count = s.records().size();
  // export-all makes no folder for an archive without textures; a batch still gets its archive.
  if (count == 0) return save_imported(s, inv.output(), {});
  std::error_code ec;
  if (!fs::is_directory(utf8_path(folder), ec)) {
    s.fail(texts::fill(NOT_A_FOLDER, {folder}));
    return EXIT_REFUSED;
  }
  std::size_t unused = 0;
  const auto pngs = texture_pngs(s, folder, count, unused);
  if (!pngs) return EXIT_REFUSED;
  if (pngs->empty()) {
    s.fail(texts::fill(NO_PNG_FOUND, {counted(count, "texture"), archive, folder}));
    return EXIT_REFUSED;
  }
  const ImportCount n = import_pngs(s, *pngs, options);
  if (imports_failed(s, n) || nothing_but_unused(s, n, unused, folder)) return EXIT_REFUSED;
  return save_imported(s, inv.output(), n);
}

}  // namespace

int run_import(Session& s, const Invocation& inv) {
  return with_json(s, inv, import_text);
}

int run_import_all(Session& s, const Invocation& inv) {
  return with_json(s, inv, import_all_text);
}

}  // namespace quibor::cli
