/*
 * Turns the words of a command line into runs of the editor's own import, export and colour-edit
 * functions, with no window. run hands the words to dispatch, which picks a row of COMMANDS;
 * run_command then splits the rest by that row's rules, checks the operand count and -o, makes a
 * Session and calls the row's function. Those functions open an archive, select a texture, leave
 * the answer to the coming dialog in s.dialogs, call s.editor and read the outcome from its
 * CommandResult or from s.view. Output archives are written last, after the imports or edits have
 * succeeded. The help texts and the manual page are built from the same table.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/file_io.h"
#include "archive/narc.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/cli_dialogs.h"
#include "cli/cli_view.h"
#include "cli/info_commands.h"
#include "cli/manual.h"
#include "cli/palette_commands.h"
#include "cli/quality.h"
#include "cli/session.h"
#include "codec/rgb555.h"
#include "editor/editor.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

// texts::fill puts its arguments into the {} marks from left to right, so a change to the order or
// number of marks here must be matched at the call. With slot 20, texture 3 and 16 slots this
// reads "slot 20 does not exist: texture 3 has 16 palette slots".
constexpr std::string_view NO_SUCH_SLOT = "slot {} does not exist: texture {} has {} palette slots";
constexpr std::string_view NOT_A_COLOUR = "'{}' is not a colour: write #RRGGBB";
constexpr std::string_view NOT_A_FOLDER = "{} is not a folder";
constexpr std::string_view NO_PNG_FOUND = "no texture_NN.png for the {} textures of {} in {}";
// The second number is done plus failed and leaves out unchanged textures: 3 done, 2 unchanged and
// 1 failed gives "1 of 4 imports failed".
constexpr std::string_view IMPORTS_FAILED = "{} of {} imports failed; nothing was written";
constexpr std::string_view TEXTURES_IMPORTED = "{} textures imported";
constexpr std::string_view TEXTURES_IMPORTED_UNCHANGED = "{} textures imported, {} unchanged";
constexpr std::string_view UNCHANGED = "Unchanged: texture {} already shows this image; skipped";
constexpr std::string_view TWO_PNGS = "{} and {} are both texture {}; keep one of them";
constexpr std::string_view UNUSED_NAME = "{} was not used: the name is not texture_NN.png";
constexpr std::string_view UNUSED_INDEX = "{} was not used: the archive has {} textures";
constexpr std::string_view SAME_FOLDER = "{} and {} would both export into {}";
constexpr std::string_view COLOUR_SET = "Colour: slot {} of texture {} is now {}";
constexpr std::string_view QUALITY = "Quality: {}";
constexpr std::string_view TEXTURE_EXPORTED = "texture {} saved as {}";
// The first two marks touch on purpose: the second takes the bracketed note on transparency, which
// brings its own leading space or is empty.
constexpr std::string_view PALETTE_REDUCED = "Palette: {}{}; the image's {} colours were reduced to {}.";
constexpr std::string_view NO_MEMBER_FOLDER = "no NNNN folder for the {} particle archives of {} in {}";

// The texture a file name stands for: texture_03.png as export writes it, or texture_3.png.
std::optional<std::uint64_t> texture_of_name(std::string_view name) {
  constexpr std::string_view HEAD = "texture_";
  constexpr std::string_view TAIL = ".png";
  // The length test keeps the unsigned subtraction below from wrapping: the name must have room
  // for both the 8 characters of HEAD and the 4 of TAIL.
  if (!name.starts_with(HEAD) || !name.ends_with(TAIL) || name.size() < HEAD.size() + TAIL.size()) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(HEAD.size(), name.size() - HEAD.size() - TAIL.size());
  const auto idx = parse_decimal(digits);
  // Only two spellings of a number count: the plain one, or the exact name that export gives the
  // file. For texture 3, "3" passes the first test and "03" passes through texture_file_name,
  // while "003" matches neither and is turned down. The number is not compared with the archive's
  // texture count here; texture_pngs does that.
  if (!idx || (digits != num(*idx) && name != texture_file_name(static_cast<std::size_t>(*idx))))
    return std::nullopt;
  return idx;
}

// "Palette: 2 slots (1 kept for transparency); the image's 37 colours were reduced to 1."
std::string reduction_text(const PaletteReduction& r) {
  const std::string held = num(r.palette_slots) + (r.palette_slots == 1 ? " slot" : " slots");
  // With no reserved slot the whole note is left out, so the text runs straight from the slot
  // count to the semicolon.
  const std::string kept = r.reserved ? " (" + num(r.reserved) + " kept for transparency)" : "";
  return texts::fill(PALETTE_REDUCED, {held, kept, num(r.image_colours), num(r.kept_colours)});
}

// Runs one import on the selected texture and prints its quality, and how the palette reduced
// the image's colours when it did; false when it refused.
bool import_selected(Session& s, const std::string& png, bool original_palette) {
  // The refresh fills s.view.image before the import, which the quality check below relies on when
  // the import changes nothing.
  s.refresh_quietly();
  // The editor's import functions take no path; the PNG reaches them as the answer to their open
  // dialog, so it has to be set before the call.
  s.dialogs.open_answer = png;
  const CommandResult result =
      original_palette ? s.editor.import_with_original_palette() : s.editor.import_png();
  // A refused import ends here, so no quality or palette line is printed for it. The callers only
  // count it or turn it into the exit status.
  if (!result.ok()) return false;
  // An unchanged image runs no refresh; the one above already shows the texture as it is.
  if (s.view.image) {
    // The PNG is decoded afresh as the reference, and s.view.image is what the texture shows after
    // the import. The difference between them is what the import cost in quality.
    const RgbaImage reference = decode_png(read_whole_file(png)).rgba;
    if (const auto quality = measure_quality(reference, *s.view.image)) {
      s.say(s.prefix + texts::fill(QUALITY, {quality_text(*quality)}));
    }
  }
  if (result.palette_reduction) s.say(s.prefix + reduction_text(*result.palette_reduction));
  return true;
}

// A whole NARC is listed from its member table without opening anything in the session. Any other
// operand gives an empty narc and goes through s.open, whose view rows are then printed as they
// are.
int run_list(Session& s, const Invocation& inv) {
  if (const auto narc = read_narc_operand(parse_archive_operand(inv.operands[0]))) {
    for (const auto& member : narc->members) s.say(narc_listing_line(member));
    return EXIT_DONE;
  }
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  for (const auto& row : s.view.rows) s.say(row);
  return EXIT_DONE;
}

int run_export(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  // The order matters: select works on the archive that open has just loaded, and the short
  // circuit skips it when the open fails.
  if (!s.open(inv.operands[0]) || !s.select(idx)) return EXIT_REFUSED;
  s.dialogs.save_answer = inv.operands[2];
  // The editor's closing box does not say where the file went; this line does.
  s.dialogs.set_information_shown(false);
  const CommandResult result = s.editor.export_png();
  // Switched back on before the result is looked at, so a refused export restores it as well.
  s.dialogs.set_information_shown(true);
  if (!result.ok()) return EXIT_REFUSED;
  s.say(str(texts::EXPORTED) + ": " + texts::fill(TEXTURE_EXPORTED, {num(idx), inv.operands[2]}));
  return EXIT_DONE;
}

// "Export all PNGs" of the open archive into `folder`.
CommandResult export_all_into(Session& s, const std::string& folder) {
  // The target folder is handed over as the answer to the editor's folder dialog, in the same way
  // as the file names of the single import and export.
  s.dialogs.folder_answer = folder;
  const CommandResult result = s.editor.export_all();
  // An archive without textures is a refusal to the editor but a success here: the unused folder
  // answer is dropped, a count of 0 is printed and done is returned. Callers therefore don't add
  // it to their failures.
  if (result.refusal && result.refusal->kind == RefusalKind::no_textures) {
    // The editor has nothing to say about an empty archive; a batch still wants its count.
    s.dialogs.folder_answer.reset();
    s.say(s.prefix + str(texts::EXPORTED) + ": " + texts::fill(texts::TEXTURES_SAVED, {"0"}));
    return CommandResult::done();
  }
  return result;
}

// The two counts have different units: written adds up textures, while failed adds up particle
// archives that could not be opened or whose export was not ok.
struct BatchCount {
  std::uint64_t written = 0;
  std::size_t failed = 0;
};

// "Export all PNGs" of every particle archive of a NARC into folder/NNNN/.
BatchCount export_narc_into(Session& s, const NarcOperand& narc, const std::string& folder) {
  BatchCount count;
  for (const auto& member : narc.members) {
    // A member without a texture count is not a particle archive. It is passed over in silence and
    // is not a failure.
    if (!member.textures) continue;
    // Set before the open, so that the prefix already names this member if opening it fails.
    s.set_prefix(member_operand(narc.path, member.index) + ": ");
    if (!s.open_member(narc, member.index)) {
      ++count.failed;
      continue;
    }
    const CommandResult result =
        export_all_into(s, (fs::path(folder) / member_folder(member.index)).string());
    // Added before the outcome is checked, so whatever count a refused export reports still goes
    // into the total. The loop goes on to the next member either way.
    count.written += result.count;
    if (!result.ok()) ++count.failed;
  }
  // Cleared so that the caller's summary line does not carry the last member's name.
  s.set_prefix("");
  return count;
}

// A single ordinary archive exports straight into the folder, but a NARC first gets a subfolder
// named after it: effects.narc with -o out goes below out/effects. A failed member does not stop
// the others; the total is still printed and only the exit status tells of the failure.
int export_all_one(Session& s, const std::string& archive, const std::string& folder) {
  if (const auto narc = read_narc_operand(parse_archive_operand(archive))) {
    const BatchCount count =
        export_narc_into(s, *narc, (fs::path(folder) / fs::path(archive).stem()).string());
    s.say(str(texts::EXPORTED) + ": " + texts::fill(texts::TEXTURES_SAVED, {num(count.written)}));
    return count.failed == 0 ? EXIT_DONE : EXIT_REFUSED;
  }
  if (!s.open(archive)) return EXIT_REFUSED;
  return export_all_into(s, folder).ok() ? EXIT_DONE : EXIT_REFUSED;
}

// Each archive's own folder under `folder`, named after the archive; refuses two that clash.
std::optional<std::vector<std::string>> archive_folders(Session& s, const std::vector<std::string>& archives,
                                                        const std::string& folder) {
  // Built in the order of the archives, so that folders[i] belongs to archives[i]; export_all_many
  // indexes both with the same i.
  std::vector<std::string> folders;
  // Maps each folder name to the first archive that claimed it, so the message about a clash can
  // name both.
  std::map<std::string, std::string> owner;
  for (const auto& archive : archives) {
    // A member goes where the export of its whole NARC puts it: <narc name>/NNNN.
    const ArchiveOperand operand = parse_archive_operand(archive);
    // Only the file name without its extension counts, so a/fire.spa and b/fire.spa both become
    // "fire" and are refused together.
    std::string name = fs::path(operand.path).stem().string();
    if (operand.member)
      name = (fs::path(name) / member_folder(static_cast<std::size_t>(*operand.member))).string();
    // emplace leaves an existing entry untouched, so when fresh is false it->second is still the
    // earlier archive.
    const auto [it, fresh] = owner.emplace(name, archive);
    const std::string target = (fs::path(folder) / name).string();
    if (!fresh) {
      s.fail(texts::fill(SAME_FOLDER, {it->second, archive, target}));
      return std::nullopt;
    }
    folders.push_back(target);
  }
  return folders;
}

int export_all_many(Session& s, const std::vector<std::string>& archives, const std::string& folder) {
  // All folders are worked out before the first export, so a clash between any two archives stops
  // the batch with nothing written.
  const auto folders = archive_folders(s, archives, folder);
  if (!folders) return EXIT_REFUSED;
  std::uint64_t total = 0;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    // The index i is also the number of archives already dealt with, so the progress starts at 0.
    s.console().progress(i, archives.size(), archives[i]);
    s.set_prefix(archives[i] + ": ");
    try {
      if (const auto narc = read_narc_operand(parse_archive_operand(archives[i]))) {
        const BatchCount count = export_narc_into(s, *narc, (*folders)[i]);
        total += count.written;
        // A NARC adds one failure for each failed member, an ordinary archive at most one. Only
        // zero or not zero matters for the exit status.
        failed += count.failed;
        continue;
      }
      if (!s.open(archives[i])) {
        ++failed;
        continue;
      }
      const CommandResult result = export_all_into(s, (*folders)[i]);
      total += result.count;
      if (!result.ok()) ++failed;
    } catch (const FileError&) {
      // Handlers are tried in order, so this one has to stand ahead of the general one below,
      // which would count the failure and go on. The rethrown error ends up in run, which closes
      // the progress and returns EXIT_REFUSED.
      throw;  // a folder or disk that cannot be written stops the whole batch
    } catch (const std::exception& e) {
      // Other exceptions cost only the archive that raised them: it is reported by name, counted
      // as failed, and the loop continues.
      s.fail(archives[i] + ": " + e.what());
      ++failed;
    }
  }
  s.set_prefix("");
  s.console().end_progress();
  s.say(str(texts::EXPORTED) + ": " + texts::fill(texts::TEXTURES_SAVED, {num(total)}));
  return failed == 0 ? EXIT_DONE : EXIT_REFUSED;
}

// The number of operands decides the layout: one archive writes directly into the folder, several
// get a subfolder each. inv.output can be dereferenced because the table marks this command
// needs_output and run_command has checked it.
int run_export_all(Session& s, const Invocation& inv) {
  if (inv.operands.size() == 1) return export_all_one(s, inv.operands[0], *inv.output);
  return export_all_many(s, inv.operands, *inv.output);
}

// --dither, for both imports.
void take_dither(Session& s, const Invocation& inv) {
  // The setting lives in the editor and not in the import call, so both import commands set it
  // before their first import. It is written in either case, also when the option is absent.
  s.editor.set_error_diffusion(inv.has("--dither") ? ErrorDiffusion::floyd_steinberg : ErrorDiffusion::off);
}

int run_import(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  take_dither(s, inv);
  if (!s.open(inv.operands[0]) || !s.select(idx)) return EXIT_REFUSED;
  // Leaving here on a refusal is what keeps the output unwritten, since the save comes only after
  // a successful import.
  if (!import_selected(s, inv.operands[2], inv.original_palette)) return EXIT_REFUSED;
  return s.save(*inv.output) ? EXIT_DONE : EXIT_REFUSED;
}

int save_imported(Session& s, const std::string& output, std::size_t imported, std::size_t unchanged = 0) {
  // Saving comes first, so the summary is printed only for an archive that was written.
  if (!s.save(output)) return EXIT_REFUSED;
  // The unchanged count is mentioned only when there is one: 5 and 0 give "5 textures imported", 3
  // and 2 give "3 textures imported, 2 unchanged".
  const std::string summary = unchanged == 0
                                  ? texts::fill(TEXTURES_IMPORTED, {num(imported)})
                                  : texts::fill(TEXTURES_IMPORTED_UNCHANGED, {num(imported), num(unchanged)});
  s.say(str(texts::IMPORTED) + ": " + summary);
  return EXIT_DONE;
}

// The PNG of each texture found in `folder`, by index, with a warning for every entry left
// unused; nothing, with a message, when two files name the same texture.
std::optional<std::map<std::size_t, std::string>> texture_pngs(Session& s, const std::string& folder,
                                                               std::size_t count) {
  std::error_code ec;
  // Subfolders are collected too. Their names go through the same test as files, so one that
  // doesn't fit is named in a warning.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
  // The directory iterator promises no order. Sorting gives the same messages on each run and
  // decides which of two clashing files is called the first: texture_03.png comes before
  // texture_3.png.
  std::sort(entries.begin(), entries.end());
  std::map<std::size_t, std::string> pngs;
  bool clash = false;
  for (const auto& entry : entries) {
    const std::string shown = entry.string();
    const auto idx = texture_of_name(entry.filename().string());
    if (!idx) {
      s.warn(texts::fill(UNUSED_NAME, {shown}));
    } else if (*idx >= count) {
      // Indices count from 0, so with 20 textures texture_19.png is the last one taken and
      // texture_20.png lands here. The comparison is made on the 64-bit number, before it is
      // narrowed to size_t.
      s.warn(texts::fill(UNUSED_INDEX, {shown, num(count)}));
    } else if (const auto [it, fresh] = pngs.emplace(static_cast<std::size_t>(*idx), shown); !fresh) {
      s.fail(texts::fill(TWO_PNGS, {it->second, shown, num(*idx)}));
      // Only noted, not returned at once, so the remaining entries still get their warnings and
      // further clashes are reported in the same run.
      clash = true;
    }
  }
  // The caller can tell the two results apart: nothing means a clash that has already been
  // reported, an empty map means that no usable PNG was found, which the caller has to judge.
  if (clash) return std::nullopt;
  return pngs;
}

// True when `png` holds exactly what the selected texture shows now.
bool shows_the_texture(Session& s, const std::string& png) {
  // The refresh decodes the selected texture into s.view.image. If that fails there is nothing to
  // compare with, and false sends the PNG on to the real import.
  if (!s.refresh_quietly().ok() || !s.view.image) return false;
  try {
    const RgbaImage image = decode_png(read_whole_file(png)).rgba;
    return images_equal(&image, &*s.view.image);
  } catch (const std::exception&) {
    return false;  // the import says what is wrong with the file
  }
}

// Each PNG that import_pngs handles raises just one of the three, so their sum is the number
// handled. For a NARC, failed also takes one for each member that could not be opened or had two
// files for one texture.
struct ImportCount {
  std::size_t done = 0;
  std::size_t unchanged = 0;
  std::size_t failed = 0;
};

// Imports each PNG into its texture of the open archive. Every import is tried, so one run
// lists every PNG that needs fixing.
ImportCount import_pngs(Session& s, const std::map<std::size_t, std::string>& pngs, bool original_palette) {
  ImportCount n;
  // The map is ordered by its key, so textures are imported by rising index whatever the order of
  // the files in the folder.
  for (const auto& [idx, png] : pngs) {
    s.console().progress(n.done + n.unchanged + n.failed, pngs.size(), png);
    // texture_pngs let through only indices below the archive's texture count, so idx names a
    // texture of the archive that is open now. The selection has to come before shows_the_texture
    // and import_selected, which both work on the selected texture.
    s.select(idx);
    s.set_prefix(png + ": ");
    // A texture the PNG shows as it is needs no import, even where the import would refuse.
    if (shows_the_texture(s, png)) {
      s.say(s.prefix + texts::fill(UNCHANGED, {num(idx)}));
      // Kept apart from done because the summary names it separately and the failure message
      // leaves it out.
      ++n.unchanged;
    } else if (import_selected(s, png, original_palette)) {
      ++n.done;
    } else {
      ++n.failed;
    }
  }
  s.set_prefix("");
  s.console().end_progress();
  return n;
}

// import-all of a whole NARC: folder/NNNN/texture_NN.png into member NNNN, where folder is
// DIR/<narc name> (as export-all writes it) or else DIR itself. Written only when all succeed.
int import_all_narc(Session& s, const NarcOperand& narc, const std::string& dir, const Invocation& inv) {
  // Passing the error code keeps is_directory from throwing; a path that cannot be examined simply
  // counts as not being a folder.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    s.fail(texts::fill(NOT_A_FOLDER, {dir}));
    return EXIT_REFUSED;
  }
  // For DIR out and effects.narc, out/effects is used if it is a folder, otherwise out itself. The
  // choice is made once for the whole NARC, so members are not looked up in both places.
  fs::path root = fs::path(dir) / fs::path(narc.path).stem();
  if (!fs::is_directory(root, ec)) root = dir;
  // New contents by member index. They gather here in memory and reach the disk in a single write
  // at the end, so a failure in a late member leaves no output with half of the changes.
  std::map<std::size_t, Bytes> changes;
  std::size_t particle_archives = 0;
  std::size_t folders = 0;
  ImportCount total;
  for (const auto& member : narc.members) {
    if (!member.textures) continue;
    ++particle_archives;
    const std::string folder = (root / member_folder(member.index)).string();
    // A particle archive without a folder is not an error; it just gets no entry in changes. It
    // was counted above, for the message printed when no member has a folder.
    if (!fs::is_directory(folder, ec)) continue;
    ++folders;
    // Stays empty both when the member cannot be opened and when two files claim one texture, so
    // the test below treats the two as one failure and moves on to the next member.
    std::optional<std::map<std::size_t, std::string>> pngs;
    if (s.open_member(narc, member.index)) {
      pngs = texture_pngs(s, folder, s.editor.document().texturas_global.size());
    }
    if (!pngs) {
      ++total.failed;
      continue;
    }
    const ImportCount n = import_pngs(s, *pngs, inv.original_palette);
    total.done += n.done;
    total.unchanged += n.unchanged;
    total.failed += n.failed;
    // Taken now because the next open_member puts another member into the session. It is stored
    // even if some imports failed, as the check on total.failed below then prevents the write.
    changes[member.index] = s.editor.document().data_global;
  }
  if (folders == 0) {
    s.fail(texts::fill(NO_MEMBER_FOLDER, {num(particle_archives), narc.path, root.string()}));
    return EXIT_REFUSED;
  }
  // Tested only after all members have been tried, so one run reports the trouble in each of them.
  if (total.failed > 0) {
    s.fail(texts::fill(IMPORTS_FAILED, {num(total.failed), num(total.done + total.failed)}));
    return EXIT_REFUSED;
  }
  // narc.file and narc.layout supply the original NARC, and changes the members to replace in it.
  // This writes the whole container itself and does not go through s.save, which is why the saved
  // message is also issued here by hand.
  write_file_atomic(*inv.output, write_narc(narc.file, narc.layout, changes));
  s.dialogs.message(MessageKind::information, str(texts::SAVED),
                    texts::fill(texts::NARC_SAVED, {*inv.output}));
  s.say(str(texts::IMPORTED) + ": " +
        (total.unchanged == 0
             ? texts::fill(TEXTURES_IMPORTED, {num(total.done)})
             : texts::fill(TEXTURES_IMPORTED_UNCHANGED, {num(total.done), num(total.unchanged)})));
  return EXIT_DONE;
}

int run_import_all(Session& s, const Invocation& inv) {
  const std::string& archive = inv.operands[0];
  const std::string& folder = inv.operands[1];
  take_dither(s, inv);
  // Tested before s.open, because a whole NARC is opened member by member and not as one archive.
  if (const auto narc = read_narc_operand(parse_archive_operand(archive)))
    return import_all_narc(s, *narc, folder, inv);
  if (!s.open(archive)) return EXIT_REFUSED;
  // The count limits the file numbers that texture_pngs accepts. When it is 0 the archive is saved
  // as it is, before the folder is looked at, so the folder need not exist.
  const std::size_t count = s.editor.document().texturas_global.size();
  // export-all makes no folder for an archive without textures; a batch still gets its archive.
  if (count == 0) return save_imported(s, *inv.output, 0);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    s.fail(texts::fill(NOT_A_FOLDER, {folder}));
    return EXIT_REFUSED;
  }
  const auto pngs = texture_pngs(s, folder, count);
  if (!pngs) return EXIT_REFUSED;
  // A folder whose PNGs all match their textures is not empty in this sense: its files are in the
  // map, are counted as unchanged, and the archive is saved.
  if (pngs->empty()) {
    s.fail(texts::fill(NO_PNG_FOUND, {num(count), archive, folder}));
    return EXIT_REFUSED;
  }
  const ImportCount n = import_pngs(s, *pngs, inv.original_palette);
  // Checked after the whole batch; any failure drops the imports that did succeed, since they
  // exist only in the session until it is saved.
  if (n.failed > 0) {
    s.fail(texts::fill(IMPORTS_FAILED, {num(n.failed), num(n.done + n.failed)}));
    return EXIT_REFUSED;
  }
  return save_imported(s, *inv.output, n.done, n.unchanged);
}

int run_set_color(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const auto slot = number_operand(inv.operands[2], "palette slot");
  const auto color = parse_color(inv.operands[3]);
  // Thrown before the archive is opened. run_command catches it and prints the problem with this
  // command's usage line, so the exit status is that of a usage error and not of a refusal.
  if (!color) throw UsageError(texts::fill(NOT_A_COLOUR, {inv.operands[3]}));
  if (!s.open(inv.operands[0]) || !s.select(idx)) return EXIT_REFUSED;
  // The swatches come from the preview, so it has to be updated before the slot can be checked
  // against their number.
  if (!s.editor.update_preview().ok()) return EXIT_REFUSED;  // the decoder refused and has said why
  // Slots count from 0: with 16 swatches, 15 is the last one accepted and 16 is refused. A texture
  // that shows no swatches refuses any slot here.
  if (slot >= s.view.swatches.size()) {
    s.fail(texts::fill(NO_SUCH_SLOT, {num(slot), num(idx), num(s.view.swatches.size())}));
    return EXIT_REFUSED;
  }
  // Narrowed only after the range check, so the value is known to fit.
  const auto slot_index = static_cast<std::size_t>(slot);
  // Stands in for the pick in the colour dialog and must be in place before edit_color is called.
  s.dialogs.color_answer = *color;
  if (!s.editor.edit_color(*s.view.binding, slot_index).ok()) return EXIT_REFUSED;
  // The view is read again after the edit, so the line shows the swatch's own text and not the
  // operand as typed. The size is tested again because the edit may have rebuilt the swatches.
  if (slot_index < s.view.swatches.size()) {
    s.say(texts::fill(COLOUR_SET, {num(slot), num(idx), s.view.swatches[slot_index].text}));
  }
  return s.save(*inv.output) ? EXIT_DONE : EXIT_REFUSED;
}

// One row of the command table. Fields a row leaves out keep the defaults below, so a plain
// command needs no rules. run is called without a null check, so each row has to set it.
struct Command {
  std::string_view name;
  std::string_view usage;    // the words after the command's name
  std::string_view summary;  // one line for the program's help
  std::string_view help;     // what it does, shown by COMMAND --help
  std::size_t min_operands = 0;
  std::size_t max_operands = 0;
  OptionRules rules = {};
  // rules.output only lets -o be given, while this makes it required. `palette` accepts -o but
  // prints without it, so it sets just the rule; commands that set both may dereference inv.output
  // unchecked.
  bool needs_output = false;
  int (*run)(Session&, const Invocation&) = nullptr;
  std::string_view exit_status = {};  // when not the program's own
};

// The largest size_t, so the test for too many operands cannot be true for a command that uses it.
constexpr std::size_t MANY = static_cast<std::size_t>(-1);

// The order of the rows is the order in the program's help and in the manual page. Adding a row is
// enough for a command to be found, checked, run and documented. The operand limits count operands
// only, and usage is plain text that nothing compares with the rules, so the two must be kept in
// step by hand.
const Command COMMANDS[] = {
    {.name = "list",
     .usage = "ARCHIVE",
     .summary = "the texture list, one summary line per texture",
     .help = "Prints one summary line per texture, as the editor's texture list shows it. For a NARC\n"
             "named without #N, one line per member: index, size and texture count of each particle\n"
             "archive, and the others named as such.",
     .min_operands = 1,
     .max_operands = 1,
     .run = run_list},
    {.name = "palette",
     .usage = "ARCHIVE INDEX [--format hex|gpl|pal|act] [-o FILE]",
     .summary = "a texture's palette, one #RRGGBB per slot, or as a palette file",
     .help = "Prints the colour of each palette slot of texture INDEX as #RRGGBB, one per line, as\n"
             "the editor's swatches show it. --format gpl gives a GIMP palette, pal a JASC-PAL file\n"
             "and act an Adobe colour table (772 bytes with the count, 768 for 256 colours; with -o\n"
             "only). -o FILE writes the palette there instead of printing it.",
     .min_operands = 2,
     .max_operands = 2,
     .rules = {.output = true, .values = {"--format"}},
     .run = run_palette_out},
    {.name = "set-palette",
     .usage = "ARCHIVE INDEX FILE -o OUT.spa",
     .summary = "palette slots 0..n-1 from a palette file, then Save",
     .help = "Reads the colours of FILE, a palette file in any of the formats `palette` writes (told\n"
             "apart by content, not by name), sets slots 0..n-1 of texture INDEX to them as the colour\n"
             "edit does (rounded to RGB555), and saves the archive as OUT.spa. A file with fewer\n"
             "colours than slots leaves the other slots as they are; one with more is refused. A slot\n"
             "that already holds its colour keeps its bytes, so a palette exported and set back gives\n"
             "the same archive.",
     .min_operands = 3,
     .max_operands = 3,
     .rules = {.output = true},
     .needs_output = true,
     .run = run_set_palette},
    {.name = "copy-palette",
     .usage = "ARCHIVE FROM TO -o OUT.spa [--from-archive OTHER.spa]",
     .summary = "texture FROM's palette into texture TO, then Save",
     .help = "Sets the palette slots that textures FROM and TO both have to FROM's colours, and saves\n"
             "the archive as OUT.spa. With --from-archive, FROM is a texture of OTHER.spa.",
     .min_operands = 3,
     .max_operands = 3,
     .rules = {.output = true, .values = {"--from-archive"}},
     .needs_output = true,
     .run = run_copy_palette},
    {.name = "recolor",
     .usage =
         "ARCHIVE -o OUT.spa [--textures LIST] [--hue DEG] [--saturation F] [--lightness F] [--map A=B]...",
     .summary = "palettes of many textures recoloured at once, then Save",
     .help = "Changes the palettes of every paletted texture, or of those LIST names (as 1,3-5), and\n"
             "saves the archive as OUT.spa; texels and every other byte stay as they are. --hue turns\n"
             "the hue, --saturation and --lightness multiply chroma and lightness, all in OKLCH, a\n"
             "perceptual colour space (a colour that leaves sRGB keeps its hue and lightness and\n"
             "loses chroma). --map A=B ('#RRGGBB=#RRGGBB') replaces colour A by B exactly, in every\n"
             "slot that holds A as `palette` prints it; mapped slots take no other change. Slot 0 of a\n"
             "texture whose colour 0 is transparent is left alone; textures without a palette are\n"
             "named and skipped. Prints the slots that changed, texture by texture.",
     .min_operands = 1,
     .max_operands = 1,
     .rules = {.output = true,
               .values = {"--textures", "--hue", "--saturation", "--lightness"},
               .repeated = {"--map"}},
     .needs_output = true,
     .run = run_recolor},
    {.name = "export",
     .usage = "ARCHIVE INDEX FILE.png",
     .summary = "\"Export PNG\" of one texture",
     .help = "Writes texture INDEX, decoded, to FILE.png (RGBA), as \"Export PNG\" does, and says where:\n"
             "\"Exported: texture 3 saved as fire.png\".",
     .min_operands = 3,
     .max_operands = 3,
     .run = run_export},
    {.name = "export-all",
     .usage = "ARCHIVE... -o DIR",
     .summary = "\"Export all PNGs\" of one archive or several",
     .help = "Writes every texture of ARCHIVE as DIR/texture_NN.png, as \"Export all PNGs\" does.\n"
             "With several archives, each gets its own folder: DIR/<archive name>/texture_NN.png.\n"
             "A NARC named without #N exports each particle archive it holds into\n"
             "DIR/<narc name>/NNNN/texture_NN.png (NNNN the member's index).\n"
             "Textures the editor cannot decode are skipped with a warning.",
     .min_operands = 1,
     .max_operands = MANY,
     .rules = {.output = true},
     .needs_output = true,
     .run = run_export_all},
    {.name = "import",
     .usage = "ARCHIVE INDEX IMAGE.png -o OUT.spa [--original-palette] [--dither]",
     .summary = "\"Import PNG\" or \"Import (Original Palette)\" of one texture, then Save",
     .help = "Puts IMAGE.png into texture INDEX as \"Import PNG\" does (a paletted texture takes a new\n"
             "palette from the image) or, with --original-palette, as \"Import (Original Palette)\" does\n"
             "(every pixel takes the nearest colour of the texture's palette as ARCHIVE holds it), and\n"
             "saves the archive as OUT.spa (which may be ARCHIVE itself). Then prints how close the\n"
             "texture, decoded again, comes to the image: \"exact\", or the PSNR in dB of the red, green\n"
             "and blue channels over the pixels visible in the image (alpha above 0) and of the alpha\n"
             "channel over all pixels. When the new palette cannot hold every colour the image shows,\n"
             "a line says so: \"Palette: 16 slots (1 kept for transparency); the image's 37 colours\n"
             "were reduced to 15.\" Nothing is written when the import is refused.\n"
             "A new palette has as many slots as the texture's palette in the archive (often 2 in game\n"
             "files); see them with: quibor-spa info ARCHIVE INDEX\n"
             "--dither spreads each pixel's rounding error onto its neighbours (serpentine\n"
             "Floyd-Steinberg in RGB, and in alpha for A3I5 and A5I3), so smooth shades come out as a\n"
             "fine mix of the palette's colours; it plays no part for a PNG with its own palette or a\n"
             "texture without one. Without it, nothing is dithered.",
     .min_operands = 3,
     .max_operands = 3,
     .rules = {.output = true, .original_palette = true, .flags = {"--dither"}},
     .needs_output = true,
     .run = run_import},
    {.name = "import-all",
     .usage = "ARCHIVE DIR -o OUT.spa [--original-palette] [--dither]",
     .summary = "the import of every DIR/texture_NN.png, then Save",
     .help = "Imports every DIR/texture_NN.png (or texture_N.png) into texture NN, in order, as the\n"
             "import command does, and saves the archive as OUT.spa. A PNG that shows its texture\n"
             "exactly as the archive does is reported unchanged and skipped. Textures without a PNG\n"
             "keep their data; every other file of DIR is named in a warning; two files for one\n"
             "texture are refused. A DIR without any PNG for the archive is refused, unless the\n"
             "archive holds no texture at all. When any import is refused, every other one is still\n"
             "tried and reported, and nothing is written. --dither as for import.\n"
             "For a NARC named without #N, the reverse of export-all: each NNNN/texture_NN.png of\n"
             "DIR/<narc name> (or of DIR itself) goes into member NNNN, and OUT is the whole NARC.",
     .min_operands = 2,
     .max_operands = 2,
     .rules = {.output = true, .original_palette = true, .flags = {"--dither"}},
     .needs_output = true,
     .run = run_import_all},
    {.name = "set-color",
     .usage = "ARCHIVE INDEX SLOT '#RRGGBB' -o OUT.spa",
     .summary = "the colour edit of one palette slot, then Save",
     .help = "Sets palette slot SLOT of texture INDEX to the colour, as a click on the swatch does\n"
             "(stored as RGB555, so rounded to 5 bits a component), and saves the archive as OUT.spa.\n"
             "The '#' may be left out.",
     .min_operands = 4,
     .max_operands = 4,
     .rules = {.output = true},
     .needs_output = true,
     .run = run_set_color},
    {.name = "info",
     .usage = INFO_USAGE,
     .summary = INFO_SUMMARY,
     .help = INFO_HELP,
     .min_operands = 1,
     .max_operands = MANY,
     .rules = {.json = true},
     .run = run_info},
    {.name = "diff",
     .usage = DIFF_USAGE,
     .summary = DIFF_SUMMARY,
     .help = DIFF_HELP,
     .min_operands = 2,
     .max_operands = 2,
     .run = run_diff,
     .exit_status = DIFF_EXIT_STATUS},
    {.name = "sheet",
     .usage = SHEET_USAGE,
     .summary = SHEET_SUMMARY,
     .help = SHEET_HELP,
     .min_operands = 1,
     .max_operands = MANY,
     .rules = {.output = true, .scale = true},
     .needs_output = true,
     .run = run_sheet},
};

// Names must match in full, with no abbreviations. The pointer leads into the constant table and
// stays valid for the whole run; null means an unknown command, which dispatch turns into a usage
// error.
const Command* find_command(std::string_view name) {
  for (const auto& command : COMMANDS) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string usage_line(const Command& command) {
  return "usage: " + str(PROGRAM) + " " + str(command.name) + " " + str(command.usage);
}

// Shared by --help and the manual page, so its line breaks have to suit both.
constexpr std::string_view DESCRIPTION =
    "Runs the commands of Quibor Spa Editor on .spa texture archives, without a window, with the\n"
    "editor's own texts: each message box is printed as \"Title: text\", information on standard\n"
    "output, warnings and errors on standard error. A file is written only where -o names it, and\n"
    "never when the command is refused. INDEX and SLOT count from 0. An ARCHIVE may be FILE#N,\n"
    "member N of a NARC; with -o the whole NARC is written, with only that member changed.";
// The general meaning of the exit codes. A command with its own meaning, such as `diff`, replaces
// it through exit_status.
constexpr std::string_view EXIT_STATUS =
    "Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage error.";
constexpr std::string_view HELP_OPTION = "this help; COMMAND --help explains one command";
constexpr std::string_view VERSION_OPTION = "the program's version";

// Each command takes two lines, its name with the usage words and below it the indented summary:
// "export ARCHIVE INDEX FILE.png" comes first, then what it does. The long help is left to COMMAND
// --help.
std::string program_help() {
  std::string help =
      "usage: " + str(PROGRAM) + " COMMAND ARGUMENTS...\n\n" + str(DESCRIPTION) + "\n\nCommands:\n";
  for (const auto& command : COMMANDS) {
    help += "  " + str(command.name) + " " + str(command.usage) + "\n      " + str(command.summary) + "\n";
  }
  help += "\nOptions:\n  -h, --help   " + str(HELP_OPTION) + "\n  --version    " + str(VERSION_OPTION) +
          "\n\n" + str(EXIT_STATUS);
  return help;
}

// Used for one command's help, where some exit status has to be shown. The manual page does not
// use it: it states the general one once and adds only the special ones to their commands.
std::string_view exit_status_of(const Command& command) {
  return command.exit_status.empty() ? EXIT_STATUS : command.exit_status;
}

std::string command_help(const Command& command) {
  return usage_line(command) + "\n\n" + str(command.help) + "\n\n" + str(exit_status_of(command));
}

// Both lines go to standard error, so output that is piped elsewhere stays free of them. Returning
// the exit code lets callers report and leave in one statement.
int usage_error(Console& console, std::string_view problem, const std::string& usage) {
  console.err_line(str(PROGRAM) + ": " + std::string(problem));
  console.err_line(usage);
  return EXIT_USAGE;
}

std::string program_usage() {
  return "usage: " + str(PROGRAM) + " COMMAND ARGUMENTS...  (" + str(PROGRAM) + " --help lists the commands)";
}

int run_command(const Command& command, const std::vector<std::string>& words, Console& console) {
  Invocation inv;
  try {
    inv = split_arguments(words, command.rules);
    // Handled before the checks below, so `export --help` works without operands and without -o.
    if (inv.help) {
      console.out_line(command_help(command));
      return EXIT_DONE;
    }
    const std::size_t n = inv.operands.size();
    if (n < command.min_operands) throw UsageError("missing arguments");
    if (n > command.max_operands) throw UsageError("too many arguments");
    // The commands marked needs_output read *inv.output without a test of their own, so this check
    // must stay ahead of the call.
    if (command.needs_output && !inv.output) throw UsageError("-o is required");
    // Made only once the arguments have passed, and new for each run. The call stays inside the
    // try because commands also throw UsageError, as run_set_color does for a malformed colour.
    Session session(console);
    return command.run(session, inv);
  } catch (const UsageError& e) {
    return usage_error(console, e.what(), usage_line(command));
  }
}

// Only the first word is looked at here, so -h and --version count as program options just in that
// place. Later words belong to the command and are read by its own rules.
int dispatch(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) return usage_error(console, "no command given", program_usage());
  const std::string& first = args[0];
  if (first == "-h" || first == "--help") {
    console.out_line(program_help());
    return EXIT_DONE;
  }
  if (first == "--version") {
    console.out_line(str(PROGRAM) + " " + QUIBOR_VERSION);
    return EXIT_DONE;
  }
  const Command* command = find_command(first);
  if (!command) return usage_error(console, "unknown command '" + first + "'", program_usage());
  // args is not empty at this point, so begin() + 1 is valid; a command without arguments gets an
  // empty list.
  return run_command(*command, {args.begin() + 1, args.end()}, console);
}

}  // namespace

std::string manual_page() {
  ManualText text;
  text.program = PROGRAM;
  text.version = QUIBOR_VERSION;
  text.summary = "the commands of Quibor Spa Editor on .spa texture archives, without a window";
  text.description = DESCRIPTION;
  // Filled completely before text.commands takes its elements, so growth of the vector cannot move
  // a string that an entry might refer to. For the same reason it has to live until render_manual
  // has returned.
  std::vector<std::string> helps;
  for (const auto& command : COMMANDS) {
    // Only a special exit status is added to the command's text, after a blank line; the general
    // one goes into text.exit_status below.
    helps.push_back(str(command.help) +
                    (command.exit_status.empty() ? "" : "\n\n" + str(command.exit_status)));
  }
  for (std::size_t i = 0; i < std::size(COMMANDS); ++i) {
    text.commands.push_back({COMMANDS[i].name, COMMANDS[i].usage, helps[i]});
  }
  // These two are written out here and in program_help, and dispatch tests for them by name, so a
  // new program option has to be added in all three places.
  text.options = {{"-h, --help", HELP_OPTION}, {"--version", VERSION_OPTION}};
  text.exit_status = EXIT_STATUS;
  return render_manual(text);
}

// The last stop for exceptions: usage errors from a command are already dealt with in run_command,
// and whatever else arrives becomes one line on standard error and EXIT_REFUSED. bad_alloc comes
// first because it is itself a std::exception, and the general handler would otherwise take it.
int run(const std::vector<std::string>& args, Console& console) {
  try {
    return dispatch(args, console);
  } catch (const std::bad_alloc&) {
    // An exception can leave a batch in the middle of its progress display, so each handler closes
    // that before it prints its message.
    console.end_progress();
    console.err_line(str(PROGRAM) + ": out of memory");
  } catch (const std::exception& e) {
    console.end_progress();
    console.err_line(str(PROGRAM) + ": " + e.what());
  } catch (...) {
    console.end_progress();
    console.err_line(str(PROGRAM) + ": an unknown failure");
  }
  return EXIT_REFUSED;
}

}  // namespace quibor::cli
