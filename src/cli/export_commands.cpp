// export and export-all: textures out to PNG files.
#include "archive/utf8_path.h"
#include "cli/transfer_commands.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/file_io.h"
#include "archive/named_archives.h"
#include "archive/narc.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/rom_operand.h"
#include "cli/session.h"
#include "cli/texture_text.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/notes.h"
#include "editor/report.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SAME_FOLDER = "{} and {} would both export into {}";
constexpr std::string_view EDITED_PNGS =
    "refusing to replace {}: {} another image than {} texture (edited since?); --force replaces {}";
constexpr std::string_view NO_FOLDER_ON_OUTPUT = "-o - is standard output, and export-all writes a folder";
constexpr std::string_view UNSAFE_FOLDER =
    "its path in the ROM image cannot be a folder (a name in it is empty, \".\" or \"..\"); not exported";

}  // namespace

int run_export(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const std::string& out = inv.operands[2];
  if (!s.spares_inputs(out, {operand_file(inv.operands[0])})) return EXIT_REFUSED;
  if (!s.open(inv.operands[0]) || !s.has_texture(idx, inv.operands[1])) return EXIT_REFUSED;
  const PngKind kind = inv.has(opt::INDEXED) ? PngKind::indexed : PngKind::rgba;
  const auto texture = static_cast<std::size_t>(idx);
  if (out == STANDARD_OUTPUT) {
    const auto png = s.doc().texture_png(texture, kind);
    if (!png) {
      s.show(png.refusal());
      return EXIT_REFUSED;
    }
    if (kind == PngKind::indexed && !png->indexed) s.warn(rgba_only_text(texture, s.records()[texture]));
    return s.console().out_binary(png->file) ? EXIT_DONE : EXIT_REFUSED;
  }
  const ExportResult result = s.doc().export_png(texture, out, kind);
  if (result.status == CommandStatus::failed) {
    s.fail(export_failed_message(Front::command_line, result).text);
    return EXIT_REFUSED;
  }
  if (!result.ok()) {
    s.show(*result.refusal);
    return EXIT_REFUSED;
  }
  s.show(exported_png_message(Front::command_line, result, s.records()));
  if (!result.rgba_only.empty()) s.tell(rgba_only_text(texture, s.records()[texture]));
  return EXIT_DONE;
}

namespace {

// How export-all writes: RGBA or indexed PNGs, and whether it may replace edited PNGs.
struct ExportWay {
  PngKind kind = PngKind::rgba;
  bool force = false;
};

// True when the PNG at `path` shows `image`; false for one that shows another, or is no PNG.
bool png_shows(const std::string& path, const RgbaImage& image) {
  try {
    const RgbaImage old = decode_png(read_whole_file(path)).rgba;
    return old.width == image.width && old.height == image.height && old.pixels == image.pixels;
  } catch (const Failure&) {
    return false;
  }
}

// True when no PNG the export of the open archive into `folder` would replace shows another
// image than its texture does now; false after naming those that do (edits export-all would lose).
bool spares_edits(Session& s, const std::string& folder) {
  std::vector<std::string> edited;
  for (std::size_t idx = 0; idx < s.records().size(); ++idx) {
    const std::string path = join_path(folder, texture_file_name(idx));
    std::error_code ec;
    if (!fs::exists(utf8_path(path), ec)) continue;
    const auto image = s.doc().decode(idx);
    if (image && !png_shows(path, *image)) edited.push_back(path);
  }
  if (edited.empty()) return true;
  std::string names;
  for (const auto& path : edited) names += (names.empty() ? "" : ", ") + path;
  const bool one = edited.size() == 1;
  s.fail(s.prefix + texts::fill(EDITED_PNGS, {names, one ? "it shows" : "they show", one ? "its" : "their",
                                              one ? "it" : "them"}));
  return false;
}

// True when the export of the open archive into `folder` overwrites none of `inputs` and, without
// --force, replaces no edited PNG; false after saying what it would.
bool spares_outputs(Session& s, const std::string& folder, const InputFiles& inputs, const ExportWay& way) {
  for (std::size_t idx = 0; idx < s.records().size(); ++idx) {
    if (!s.spares_inputs(join_path(folder, texture_file_name(idx)), inputs)) return false;
  }
  return way.force || spares_edits(s, folder);
}

// "Export all PNGs" of the open archive into `folder`, whose outputs were checked
// (refuses_outputs), with the editor's boxes. A write that fails is said and stops a batch: the
// disk or folder will fail the next archive too.
ExportResult export_all_into(Session& s, const std::string& folder, const ExportWay& way) {
  if (s.records().empty()) {
    // No folder for an empty archive; a batch still wants its count.
    const ExportResult none;
    s.show(exported_all_message(Front::command_line, none));
    return none;
  }
  const ExportResult result = s.doc().export_all(folder, Sync::later, way.kind);  // run_export_all flushes
  s.show_notices(result);
  if (result.status == CommandStatus::failed) {
    s.console().end_progress();
    s.fail(export_failed_message(Front::command_line, result).text);
    return result;
  }
  for (const std::size_t idx : result.rgba_only) s.tell(s.prefix + rgba_only_text(idx, s.records()[idx]));
  if (s.json) {
    for (std::size_t idx = 0; idx < s.records().size(); ++idx) {
      if (std::find(result.skipped.begin(), result.skipped.end(), idx) != result.skipped.end()) continue;
      const std::string path = utf8_text(utf8_path(folder) / utf8_path(texture_file_name(idx)));
      s.items.push_back("{\"archive\": " + json_string(location_text(s.doc())) +
                        ", \"texture\": " + num(idx) + ", \"path\": " + json_string(path) + "}");
    }
  }
  s.show(exported_all_message(Front::command_line, result));
  return result;
}

// The pixels the particle archives an operand named claim, read from their headers (each
// archive scanned quietly: its own export says what is wrong with it).
std::uint64_t container_pixels(const NamedArchives& named) {
  std::uint64_t total = 0;
  for (const ListedArchive& archive : named.archives) {
    const ByteView bytes = location_bytes(*named.container, archive.location);
    Document probe;
    if (probe.open_bytes(FileSource{named.location.file}, Bytes(bytes.begin(), bytes.end())).ok())
      total += claimed_pixels(probe.records());
  }
  return total;
}

// False, after saying so, when a container's textures claim more pixels than one command decodes.
bool within_pixel_budget(Session& s, const std::string& name, std::uint64_t claimed) {
  if (claimed <= MAX_CONTAINER_PIXELS) return true;
  s.fail(name + ": " + too_many_pixels_text(claimed));
  return false;
}

struct BatchCount {
  std::uint64_t written = 0;
  std::size_t failed = 0;
  bool stopped = false;  // a write failed: nothing more is tried
};

// "Export all PNGs" of every particle archive an operand named into its folder under `folder`:
// NNNN/ for a NARC's members, <path>[/NNNN]/ for those of a ROM image.
// Each archive is a step of `bar`.
BatchCount export_archives_into(Session& s, const NamedArchives& named, const std::string& folder,
                                const ExportWay& way, JobBar& bar) {
  BatchCount count;
  if (!within_pixel_budget(s, named.location.text(), container_pixels(named))) {
    ++count.failed;
    return count;
  }
  for (const ListedArchive& archive : named.archives) {
    bar.step(archive.location.text());
    s.set_prefix(archive.location.text() + ": ");
    const auto sub = listed_folder(named, archive);
    if (!sub) {
      s.fail(s.prefix + str(UNSAFE_FOLDER));
      ++count.failed;
      continue;
    }
    if (!s.open_listed(named, archive)) {
      ++count.failed;
      continue;
    }
    const ExportResult result = export_all_into(s, join_path(folder, *sub), way);
    count.written += result.files_written;
    if (result.status == CommandStatus::failed) {
      count.stopped = true;
      break;
    }
  }
  s.set_prefix("");
  return count;
}

// One operand of an export-all and the folder its PNGs go under; `named` is empty for an operand
// whose container could not be read (its export says why when it comes to it).
struct ExportJob {
  std::string operand;
  std::optional<NamedArchives> named;
  std::string folder;
  std::string prefix;  // before the lines about it when it is a single archive
};

// Every output of the job checked before anything is written, so that a refusal never comes
// after some archives were exported: none may be an input and, without --force, none an edited
// PNG. Archives that will not open or will be refused for their size are left to the export,
// which says so. Each refusal is said, of every archive; true when there was one.
bool refuses_outputs(Session& s, const std::vector<ExportJob>& jobs, const InputFiles& inputs,
                     const ExportWay& way) {
  bool refused = false;
  for (const ExportJob& job : jobs) {
    if (!job.named) continue;
    try {
      if (job.named->many()) {
        if (container_pixels(*job.named) > MAX_CONTAINER_PIXELS) continue;
        for (const ListedArchive& archive : job.named->archives) {
          const auto sub = listed_folder(*job.named, archive);
          if (!sub || !s.doc().open_in(job.named->container, archive.location).ok()) continue;
          s.set_prefix(archive.location.text() + ": ");
          if (!spares_outputs(s, join_path(job.folder, *sub), inputs, way)) refused = true;
        }
        continue;
      }
      const auto opened = open_archive_operand(s.doc(), parse_archive_operand(job.operand));
      if (!opened || !opened->ok() || claimed_pixels(s.records()) > MAX_CONTAINER_PIXELS) continue;
      s.set_prefix(job.prefix);
      if (!spares_outputs(s, job.folder, inputs, way)) refused = true;
    } catch (const std::exception&) {
      // The export says what is wrong with it.
    }
  }
  s.set_prefix("");
  return refused;
}

int export_all_one(Session& s, const std::string& archive, const std::string& folder, const ExportWay& way) {
  const NamedArchives named = name_operand(s.workspace(), archive);
  if (named.many()) {
    // A NARC's members go under its name, as with several archives; a ROM image's under their paths.
    const std::string base = named.scope == NamedArchives::Scope::narc
                                 ? join_path(folder, utf8_text(utf8_path(archive).stem()))
                                 : folder;
    if (refuses_outputs(s, {{archive, named, base, ""}}, {named.location.file}, way)) return EXIT_REFUSED;
    BatchCount count;
    {
      JobBar bar(s.console(), named.archives.size());
      count = export_archives_into(s, named, base, way, bar);
    }
    if (count.stopped) return EXIT_REFUSED;
    s.say(str(texts::EXPORTED) + ": " + counted(count.written, "texture") + " saved");
    return count.failed == 0 ? EXIT_DONE : EXIT_REFUSED;
  }
  if (refuses_outputs(s, {{archive, named, folder, ""}}, {operand_file(archive)}, way)) return EXIT_REFUSED;
  if (!s.open(archive) || !within_pixel_budget(s, archive, claimed_pixels(s.records()))) return EXIT_REFUSED;
  return export_all_into(s, folder, way).ok() ? EXIT_DONE : EXIT_REFUSED;
}

// The folder of "a/0/2/9#12" or "data/fire.spa" in a ROM image, as the export of the whole ROM
// image names it.
std::optional<std::string> in_rom_folder(const std::string& in_rom) {
  const auto hash = in_rom.rfind('#');
  if (hash != std::string::npos) {
    if (const auto member = parse_decimal(std::string_view(in_rom).substr(hash + 1)))
      return rom_archive_folder(in_rom.substr(0, hash), member);
  }
  return rom_archive_folder(in_rom, std::nullopt);
}

// What each operand names, or nothing for one whose container cannot be read (the export says
// why when it comes to it).
std::vector<std::optional<NamedArchives>> name_each(Session& s, const std::vector<std::string>& archives) {
  std::vector<std::optional<NamedArchives>> named;
  for (const auto& archive : archives) {
    try {
      named.push_back(name_operand(s.workspace(), archive));
    } catch (const Failure&) {
      named.emplace_back();
    }
  }
  return named;
}

// Each archive's own folder under `folder`, named after the archive; refuses two that clash.
std::optional<std::vector<std::string>> archive_folders(
    Session& s, const std::vector<std::string>& archives,
    const std::vector<std::optional<NamedArchives>>& named, const std::string& folder) {
  std::vector<std::string> folders;
  std::map<std::string, std::string> owner;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    const std::string& archive = archives[i];
    // A member goes where the export of its whole NARC puts it: <narc name>/NNNN.
    // An archive in a ROM image goes where the export of the whole ROM image puts it, under its name.
    const Location operand = parse_archive_operand(archive);
    std::string name = utf8_text(utf8_path(operand.file).stem());
    // Parts of one ROM image share its folder, each archive under its own path there.
    std::string key = name;
    if (named[i] && named[i]->scope == NamedArchives::Scope::rom_part) {
      key = name + "#" + *operand.in_rom;
    } else {
      if (operand.member) name = join_path(name, member_folder(static_cast<std::size_t>(*operand.member)));
      if (operand.in_rom) {
        const auto sub = in_rom_folder(*operand.in_rom);
        if (!sub) {
          s.fail(archive + ": " + str(UNSAFE_FOLDER));
          return std::nullopt;
        }
        name = join_path(name, *sub);
      }
      key = name;
    }
    const auto [it, fresh] = owner.emplace(key, archive);
    const std::string target = join_path(folder, name);
    if (!fresh) {
      s.fail(texts::fill(SAME_FOLDER, {it->second, archive, target}));
      return std::nullopt;
    }
    folders.push_back(target);
  }
  return folders;
}

int export_all_many(Session& s, const std::vector<std::string>& archives, const std::string& folder,
                    const ExportWay& way) {
  auto named = name_each(s, archives);
  const auto folders = archive_folders(s, archives, named, folder);
  if (!folders) return EXIT_REFUSED;
  const InputFiles inputs(operand_files(archives));
  std::vector<ExportJob> jobs;
  for (std::size_t i = 0; i < archives.size(); ++i)
    jobs.push_back({archives[i], named[i], (*folders)[i], archives[i] + ": "});
  if (refuses_outputs(s, jobs, inputs, way)) return EXIT_REFUSED;
  std::uint64_t total = 0;
  std::size_t failed = 0;
  // One bar over every archive of every operand.
  std::size_t steps = 0;
  for (const auto& what : named) steps += what && what->many() ? what->archives.size() : 1;
  JobBar bar(s.console(), steps);
  for (std::size_t i = 0; i < archives.size(); ++i) {
    s.set_prefix(archives[i] + ": ");
    try {
      // An operand that could not be named was counted as one step.
      const bool stepped = !named[i];
      if (stepped) {
        bar.step(archives[i]);
        named[i] = name_operand(s.workspace(), archives[i]);  // throws what is wrong
      }
      const NamedArchives& what = *named[i];
      if (what.many()) {
        const BatchCount count = export_archives_into(s, what, (*folders)[i], way, bar);
        total += count.written;
        failed += count.failed;
        if (count.stopped) return EXIT_REFUSED;
        continue;
      }
      if (!stepped) bar.step(archives[i]);
      if (!s.open(archives[i]) || !within_pixel_budget(s, archives[i], claimed_pixels(s.records()))) {
        ++failed;
        continue;
      }
      const ExportResult result = export_all_into(s, (*folders)[i], way);
      total += result.files_written;
      if (result.status == CommandStatus::failed) return EXIT_REFUSED;
    } catch (const std::exception& e) {
      s.fail(archives[i] + ": " + e.what());
      ++failed;
    }
  }
  s.set_prefix("");
  s.console().end_progress();
  s.say(str(texts::EXPORTED) + ": " + texts::fill(texts::TEXTURES_SAVED, {num(total)}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace

namespace {

int export_all_text(Session& s, const Invocation& inv) {
  if (inv.output() == STANDARD_OUTPUT) throw UsageError(str(NO_FOLDER_ON_OUTPUT));
  // The folder itself may not be an input either: the file would stop the export half-way.
  if (!s.spares_inputs(inv.output(), operand_files(inv.operands))) return EXIT_REFUSED;
  const ExportWay way{inv.has(opt::INDEXED) ? PngKind::indexed : PngKind::rgba, inv.has(opt::FORCE)};
  const int status = inv.operands.size() == 1 ? export_all_one(s, inv.operands[0], inv.output(), way)
                                              : export_all_many(s, inv.operands, inv.output(), way);
  // Every PNG was written unflushed: one flush for all of them (a NARC holds thousands).
  std::error_code ec;
  if (!fs::is_directory(utf8_path(inv.output()), ec)) return status;
  try {
    sync_written(inv.output());
  } catch (const Failure& e) {
    s.fail(e.what());
    return EXIT_REFUSED;
  }
  return status;
}

}  // namespace

int run_export_all(Session& s, const Invocation& inv) {
  const int status = export_all_text(s, inv);
  // With --json, every PNG written: its archive, texture and path.
  if (s.json) {
    s.console().out_line("{\"output\": " + json_string(inv.output()) + ", \"done\": " +
                         (status == EXIT_DONE ? "true" : "false") + ", \"written\": " + num(s.items.size()) +
                         ", \"files\": " + json_list(s.items) + "}");
  }
  return status;
}

}  // namespace quibor::cli
