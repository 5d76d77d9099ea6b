// sheet: every texture of the archives on contact sheets, a page more wherever one would pass
// the image size limit.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/info_commands.h"
#include "cli/rom_operand.h"
#include "cli/session.h"
#include "cli/texture_text.h"
#include "editor/texts.h"
#include "exchange/contact_sheet.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SHEET_SAVED = "Sheet: {} of {} saved as {}";
constexpr std::string_view SHEET_PAGES_SAVED = "Sheet: {} of {} saved as {} pages, {} to {}";
constexpr std::string_view SHEETS_SAVED = "Sheet: {} saved in {}";
constexpr std::string_view SHEET_TOO_LARGE_HINT = " Give a smaller --scale.";
constexpr std::string_view SAME_SHEET = "{} and {} would both be drawn on {}";
constexpr std::string_view NOT_A_SCALE = "'{}' is not a scale: give a whole number from 1 to {}";
constexpr std::string_view PAGES_ON_OUTPUT =
    "the sheet takes {} pages, and standard output holds one: give -o FILE";
constexpr std::string_view CONTINUED = " (continued)";
constexpr std::string_view NOT_A_BACKGROUND =
    "'{}' is not a background: give checker, black, white or #RRGGBB";
constexpr std::string_view INDEX_SAVED = "Sheet index: the archives of each page listed in {}";

constexpr std::string_view NOTHING_TO_DRAW = "nothing to draw: {} {} no particle archive";
constexpr std::string_view SHRUNK =
    "{}: texture {} ({}) is too large for a page at this scale: drawn alone on page {}, {}";

std::string heading(const std::string& name, std::size_t count) {
  return name + ": " + (count == 0 ? std::string("no textures") : counted(count, "texture"));
}

// The archives a sheet draws, read once for their sizes and again page by page for their pixels,
// so that at most one page's textures are decoded at a time. The containers' bytes stay here.
struct SheetJob {
  struct Source {
    std::string name;                      // as in its heading
    std::function<bool(Session&)> reopen;  // opens the archive in the session again
  };
  struct Texture {
    std::size_t source = 0;
    std::size_t index = 0;  // in its archive
  };
  std::deque<NamedArchives> containers;  // NARCs and ROM images, named whole or in part
  std::deque<Bytes> files;               // plain archives, so that reading them again says nothing twice
  std::vector<Source> sources;
  std::vector<Texture> textures;  // by SheetTexture::source
  std::size_t open = SIZE_MAX;    // the source open in the session
  JobBar* bar = nullptr;          // each source drawn is a step of it
  std::size_t drawn = SIZE_MAX;   // the source whose textures are being drawn
};

// The open archive's textures as a sheet section under `name`, by their sizes only: each to be
// decoded as the window would show it, except those the editor cannot show.
SheetSection sheet_section(Session& s, SheetJob& job, SheetJob::Source source) {
  const auto& records = s.records();
  SheetSection section{heading(source.name, records.size()), {}, source.name};
  job.open = job.sources.size();
  job.sources.push_back(std::move(source));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TextureRecord& rec = records[i];
    SheetTexture tex{std::nullopt, {num(i) + " " + format_name(rec), size_text(rec)}, 0, job.textures.size()};
    job.textures.push_back({job.open, i});
    if (const auto why = not_shown_because(rec)) {
      tex.label.push_back(*why == NotShown::compressed ? "compressed" : "too large");
    } else {
      const TexParam p = parse_tex_param(rec.tex_param);
      tex.image.emplace();
      tex.image->width = p.width;
      tex.image->height = p.height;
    }
    section.textures.push_back(std::move(tex));
  }
  return section;
}

// The sections of one operand, added to `sections`: a NARC or ROM image named whole or in part
// gives one per particle archive. False when it, or one of its members, could not be opened, or its textures
// claim more pixels than a sheet decodes (already said; none of its sections is added then).
bool add_sections(Session& s, SheetJob& job, const std::string& operand,
                  std::vector<SheetSection>& sections) {
  const std::size_t first = sections.size();
  std::uint64_t pixels = 0;
  bool all = true;
  const auto add = [&](const std::string& name, std::function<bool(Session&)> reopen) {
    pixels += claimed_pixels(s.records());
    sections.push_back(sheet_section(s, job, {name, std::move(reopen)}));
  };
  if (NamedArchives many = name_operand(s.workspace(), operand); many.many()) {
    const NamedArchives& kept = job.containers.emplace_back(std::move(many));
    const std::string name = utf8_text(utf8_path(kept.location.file).filename());
    for (const ListedArchive& archive : kept.archives) {
      const auto reopen = [&kept, &archive](Session& session) { return session.open_listed(kept, archive); };
      if (reopen(s)) {
        add(name + "#" + archive.location.inner(), reopen);
      } else {
        all = false;
      }
    }
  } else {
    if (!s.open(operand)) return false;
    // An archive in a ROM image is named by its path there, which holds slashes of its own.
    const Location named = parse_archive_operand(operand);
    const Bytes& kept = job.files.emplace_back(s.doc().bytes());
    add(named.in_rom ? utf8_text(utf8_path(named.file).filename()) + "#" + *named.in_rom
                     : utf8_text(utf8_path(operand).filename()),
        [&kept, operand](Session& session) {
          return session.doc().open_bytes(FileSource{operand}, kept).ok();
        });
  }
  if (pixels > MAX_CONTAINER_PIXELS) {
    s.fail(s.prefix + too_many_pixels_text(pixels));
    sections.resize(first);
    return false;
  }
  return all;
}

// The pixels of the textures on `page`, decoded from their archives; a texture the decoder
// refuses after all is drawn as a box with nothing in it.
void decode_page(Session& s, SheetJob& job, std::vector<SheetSection>& page) {
  for (auto& section : page) {
    for (auto& tex : section.textures) {
      if (!tex.image) continue;
      const SheetJob::Texture& where = job.textures[tex.source];
      if (job.drawn != where.source) {
        if (job.bar != nullptr) job.bar->step(job.sources[where.source].name);
        job.drawn = where.source;
      }
      if (job.open != where.source) {
        if (!job.sources[where.source].reopen(s)) throw Failure("An archive could not be read again.");
        job.open = where.source;
      }
      auto image = s.doc().decode(where.index);
      if (image && image->width == tex.image->width && image->height == tex.image->height) {
        tex.image = std::move(*image);
      } else {
        tex.image.reset();
      }
    }
  }
}

SheetBackground background_option(const Invocation& inv) {
  const auto text = inv.value(opt::BACKGROUND);
  if (!text || *text == "checker") return {};
  if (*text == "black") return {false, {0, 0, 0}};
  if (*text == "white") return {false, {255, 255, 255}};
  if (const auto color = parse_color(*text)) return {false, *color};
  throw UsageError(texts::fill(NOT_A_BACKGROUND, {*text}));
}

// A line for each texture drawn smaller than the sheet's scale because no page holds it.
void say_shrunk(Session& s, const SheetJob& job, const std::vector<std::vector<SheetSection>>& pages) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const auto& section : pages[p]) {
      for (const auto& tex : section.textures) {
        if (tex.shrink == 0 || !tex.image) continue;
        const SheetJob::Texture& where = job.textures[tex.source];
        const std::string how =
            tex.shrink == 1 ? std::string("at its own size") : "at 1/" + num(tex.shrink) + " of its size";
        s.warn(texts::fill(SHRUNK, {job.sources[where.source].name, num(where.index),
                                    num(tex.image->width) + "x" + num(tex.image->height), num(p + 1), how}));
      }
    }
  }
}

// Gives 0 when the option is absent, which no given value can equal, as the lowest accepted is 1.
// The range is checked before the cast, so a large number is refused and not cut to 32 bits.
std::uint32_t scale_option(const Invocation& inv) {
  const auto text = inv.value(opt::SCALE);
  if (!text) return 0;
  const auto value = parse_decimal(*text);
  if (!value || *value < 1 || *value > SHEET_MAX_SCALE) {
    throw UsageError(texts::fill(NOT_A_SCALE, {*text, num(SHEET_MAX_SCALE)}));
  }
  return static_cast<std::uint32_t>(*value);
}

// "fx.narc", "a.narc and b.nds", "a.narc, b.narc and c.nds".
std::string join_operands(const std::vector<std::string>& operands) {
  std::string out;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) out += i + 1 == operands.size() ? " and " : ", ";
    out += operands[i];
  }
  return out;
}

bool names_folder(const std::string& output) {
  std::error_code ec;
  return output.ends_with('/') || fs::is_directory(utf8_path(output), ec);
}

// The files of `pages` pages written as `output`: that name for one, "sheet-1.png",
// "sheet-2.png"... beside it for more.
std::vector<std::string> page_files(const std::string& output, std::size_t pages) {
  if (pages == 1) return {output};
  const fs::path path = utf8_path(output);
  std::vector<std::string> files;
  for (std::size_t i = 1; i <= pages; ++i) {
    files.push_back(utf8_text(
        path.parent_path() / utf8_path(utf8_text(path.stem()) + "-" + num(i) + utf8_text(path.extension()))));
  }
  return files;
}

// The index beside the pages of `output`: "sheet.txt" for sheet-1.png, sheet-2.png...
std::string index_file(const std::string& output) {
  const fs::path path = utf8_path(output);
  return utf8_text(path.parent_path() / utf8_path(utf8_text(path.stem()) + ".txt"));
}

// One line per archive and page it is on, "sheet-2.png: fx.narc#3", so a search for an archive
// finds its pages.
std::string index_text(const std::vector<std::vector<SheetSection>>& pages,
                       const std::vector<std::string>& files) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string page = utf8_text(utf8_path(files[i]).filename());
    for (const auto& section : pages[i]) text += page + ": " + section.name + "\n";
  }
  return text;
}

// How the pages are drawn.
struct SheetLook {
  std::uint32_t scale = 0;  // 0: the default of the whole sheet
  SheetBackground background;
};

// The pages written to `files`, each decoded, drawn and let go before the next, then the index
// of them to `index` unless it is ""; false, with nothing written, when one would overwrite an input.
bool write_pages(Session& s, SheetJob& job, std::vector<std::vector<SheetSection>> pages,
                 const std::vector<std::string>& files, const std::string& index, const InputFiles& inputs,
                 SheetLook look) {
  for (const auto& file : files) {
    if (!s.spares_inputs(file, inputs)) return false;
  }
  if (!index.empty() && !s.spares_inputs(index, inputs)) return false;
  // Made before the pages are let go, written after them, so it never names a page not written.
  const std::string index_lines = index.empty() ? std::string() : index_text(pages, files);
  say_shrunk(s, job, pages);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    decode_page(s, job, pages[i]);
    ContactSheet sheet;
    try {
      sheet = make_contact_sheet(pages[i], look.scale, look.background);
    } catch (const Failure& e) {  // a page past the size limit
      throw Failure(std::string(e.what()) + std::string(SHEET_TOO_LARGE_HINT));
    }
    pages[i].clear();
    if (files[i] == STANDARD_OUTPUT) {
      if (!s.console().out_binary(encode_png_rgba(sheet.image))) return false;
    } else {
      write_png_file(files[i], sheet.image);
    }
  }
  if (!index.empty()) write_whole_file(index, Bytes(index_lines.begin(), index_lines.end()));
  return true;
}

// Counts entries, including textures that have a label but no image.
std::size_t texture_count(const std::vector<SheetSection>& sections) {
  std::size_t n = 0;
  for (const auto& section : sections) n += section.textures.size();
  return n;
}

// The name of an operand's sheet in a folder: the archive's, or for a part of a ROM image
// (whose path may end in "/" or hold a glob) the image's.
std::string sheet_name(Session& s, const std::string& operand) {
  std::string named = operand;
  try {
    const NamedArchives archives = name_operand(s.workspace(), operand);
    if (archives.scope == NamedArchives::Scope::rom_part) named = archives.location.file;
  } catch (const Failure&) {
    // Drawing it says what is wrong.
  }
  return utf8_text(utf8_path(named).stem());
}

// Each archive's sheet in `folder`, named after it; refuses two archives of the same name.
int sheets_into_folder(Session& s, const std::vector<std::string>& archives, const std::string& folder,
                       SheetLook look) {
  const InputFiles inputs(operand_files(archives));
  std::map<std::string, std::string> owner;
  for (const auto& archive : archives) {
    const std::string target = join_path(folder, sheet_name(s, archive)) + ".png";
    const auto [it, fresh] = owner.emplace(target, archive);
    if (!fresh) {
      s.fail(texts::fill(SAME_SHEET, {it->second, archive, target}));
      return EXIT_REFUSED;
    }
    if (!s.spares_inputs(target, inputs)) return EXIT_REFUSED;
  }
  make_folders(folder);
  std::size_t written = 0, failed = 0;
  // One bar over the archives of every operand.
  std::size_t steps = 0;
  for (const auto& archive : archives) {
    try {
      const NamedArchives named = name_operand(s.workspace(), archive);
      steps += named.many() ? named.archives.size() : 1;
    } catch (const std::exception&) {
      ++steps;  // its sheet says what is wrong
    }
  }
  JobBar bar(s.console(), steps);
  for (std::size_t i = 0; i < archives.size(); ++i) {
    s.set_prefix(archives[i] + ": ");
    SheetJob job;
    job.bar = &bar;
    std::vector<SheetSection> sections;
    if (!add_sections(s, job, archives[i], sections)) ++failed;
    if (sections.empty()) continue;
    SheetLook own = look;
    if (own.scale == 0) own.scale = default_sheet_scale(sections);
    auto pages = paginate_contact_sheet(sections, own.scale, CONTINUED);
    const std::string sheet = join_path(folder, sheet_name(s, archives[i])) + ".png";
    const auto files = page_files(sheet, pages.size());
    const std::string index = files.size() > 1 ? index_file(sheet) : std::string();
    if (!write_pages(s, job, std::move(pages), files, index, inputs, own)) return EXIT_REFUSED;
    written += files.size();
  }
  s.set_prefix("");
  bar.end();
  s.tell(texts::fill(SHEETS_SAVED, {counted(written, "sheet"), folder}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace

int run_sheet(Session& s, const Invocation& inv) {
  SheetLook look{scale_option(inv), background_option(inv)};
  const std::string& output = inv.output();
  if (names_folder(output)) return sheets_into_folder(s, inv.operands, output, look);
  const InputFiles inputs(operand_files(inv.operands));
  if (!s.spares_inputs(output, inputs)) return EXIT_REFUSED;
  SheetJob job;
  std::vector<SheetSection> sections;
  std::size_t failed = 0, archives = 0;
  for (std::size_t i = 0; i < inv.operands.size(); ++i) {
    s.set_prefix(inv.operands[i] + ": ");
    const std::size_t before = sections.size();
    if (!add_sections(s, job, inv.operands[i], sections)) ++failed;
    archives += sections.size() - before;
  }
  s.set_prefix("");
  if (sections.empty()) {
    // Each failure was said; a NARC or ROM image with no particle archive was not.
    if (failed == 0)
      s.fail(texts::fill(NOTHING_TO_DRAW,
                         {join_operands(inv.operands), inv.operands.size() == 1 ? "holds" : "hold"}));
    return EXIT_REFUSED;
  }
  if (look.scale == 0) look.scale = default_sheet_scale(sections);
  auto pages = paginate_contact_sheet(sections, look.scale, CONTINUED);
  if (output == STANDARD_OUTPUT && pages.size() > 1) {
    s.fail(texts::fill(PAGES_ON_OUTPUT, {num(pages.size())}));
    return EXIT_REFUSED;
  }
  const auto files = page_files(output, pages.size());
  const std::string index = files.size() > 1 ? index_file(output) : std::string();
  {
    // The drawing is the job's work: one bar over all its archives.
    JobBar bar(s.console(), job.sources.size());
    job.bar = &bar;
    if (!write_pages(s, job, std::move(pages), files, index, inputs, look)) return EXIT_REFUSED;
  }
  job.bar = nullptr;
  if (output != STANDARD_OUTPUT) {
    const std::string textures = counted(texture_count(sections), "texture");
    const std::string of = counted(archives, "archive");
    s.tell(files.size() == 1 ? texts::fill(SHEET_SAVED, {textures, of, output})
                             : texts::fill(SHEET_PAGES_SAVED,
                                           {textures, of, num(files.size()), files.front(), files.back()}));
  }
  if (!index.empty()) s.tell(texts::fill(INDEX_SAVED, {index}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace quibor::cli
