/*
 * Runs the commands that write a texture's palette out, replace it, copy it, recolour textures or
 * set one slot. Those that work through edit_and_save hand it a function that edits the session's
 * open document, adds report lines and returns false when the edit did not succeed; setting one
 * slot opens, edits and saves by itself. Texture and slot numbers stay as parsed until they are
 * checked against the open archive, and are cast to an index after that. The commands index their
 * operands without counting them, so the caller must have checked how many there are.
 */
#include "cli/palette_commands.h"
#include "archive/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <string_view>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/archive_batch.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output_guard.h"
#include "cli/session.h"
#include "cli/texture_text.h"
#include "codec/rgb555.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/palette_file.h"
#include "editor/report.h"
#include "editor/texts.h"
#include "exchange/palette_files.h"
#include "exchange/recolor.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

// The texts with {} go through texts::fill, and each call lists its values in the order of the {};
// rewording a text must keep their number and order.
constexpr std::string_view NO_PALETTE = "texture {} ({}) has no palette";
constexpr std::string_view TABLE_USED =
    "Palette: {} is a table of {} that does not count them; its first {} were used";
constexpr std::string_view RECOLOR_SKIPPED = "Recolor: texture {} ({}) has no palette; skipped";
constexpr std::string_view RECOLOR_SLOTS = "Recolor: texture {}: {}";
constexpr std::string_view MAP_NOT_FOUND = "--map {} matched no slot";
constexpr std::string_view NOTHING_CHANGED = "no slot changed; nothing was written";
constexpr std::string_view RECOLOR_TOTAL = "Recolor: {} changed in {}";
constexpr std::string_view ACT_NEEDS_FILE = "--format act writes binary: give -o FILE";
constexpr std::string_view UNKNOWN_FORMAT = "'{}' is not a palette format: write hex, gpl, pal or act";
constexpr std::string_view NOTHING_TO_DO = "nothing to do: give --hue, --saturation, --lightness or --map";
constexpr std::string_view NOT_A_MAPPING = "'{}' is not a mapping: write '#RRGGBB=#RRGGBB'";
constexpr std::string_view NOT_A_LIST = "'{}' is not a texture list: write numbers and ranges, e.g. 1,3-5";
constexpr std::string_view NO_SUCH_SLOT = "slot {} does not exist: texture {} has {}";
constexpr std::string_view NOT_A_COLOUR = "'{}' is not a colour: write #RRGGBB or #RGB";
constexpr std::string_view COLOUR_SET = "Colour: slot {} of texture {} is now {}";

// A texture header counts at most this many textures; a longer range is a typo.
constexpr std::uint64_t MAX_LIST_RANGE = 0xFFFF;

// A slot takes two bytes, so 32 bytes are 16 slots; an odd byte at the end is not counted.
std::size_t slot_count(const TextureRecord& rec) {
  return rec.pal_data.size() / 2;
}

// The record of texture `index` of the open archive, or nothing after saying why.
const TextureRecord* palette_record(Session& s, std::uint64_t index, std::string_view written) {
  // This check has to come before the indexing below. The pointer returned is into the session's
  // records and lasts no longer than they do.
  if (!s.has_texture(index, written)) return nullptr;
  const TextureRecord& rec = s.records()[static_cast<std::size_t>(index)];
  // A paletted format alone is not enough: a texture with fewer than two bytes of palette data is
  // refused too.
  if (!is_paletted(parse_tex_param(rec.tex_param).format) || slot_count(rec) == 0) {
    s.fail(s.prefix + texts::fill(NO_PALETTE, {num(index), format_name(rec)}));
    return nullptr;
  }
  return &rec;
}

RecolorOptions recolor_options(const Invocation& inv) {
  RecolorOptions o;
  // The fallbacks are the neutral values: a turn of 0 degrees and factors of 1. A hue may be
  // negative, the two factors may not.
  o.hue_degrees = real_option(inv, opt::HUE, 0.0, false);
  o.saturation = real_option(inv, opt::SATURATION, 1.0, true);
  o.lightness = real_option(inv, opt::LIGHTNESS, 1.0, true);
  for (const std::string& m : inv.all_values(opt::MAP)) {
    const auto eq = m.find('=');
    const auto from = parse_color(std::string_view(m).substr(0, eq));
    // Without "=", `eq` is npos and npos + 1 wraps to 0, so the whole word would be read again as
    // the second colour and "#FF0000" would pass as a mapping to itself.
    const auto to = eq == std::string::npos ? std::nullopt : parse_color(std::string_view(m).substr(eq + 1));
    if (!from || !to) throw UsageError(texts::fill(NOT_A_MAPPING, {m}));
    o.map.emplace_back(*from, *to);
  }
  // Asks whether the options were given, not what they hold, so "--hue 0" is accepted. The
  // mappings must be read before this test.
  if (!inv.value(opt::HUE) && !inv.value(opt::SATURATION) && !inv.value(opt::LIGHTNESS) && o.map.empty()) {
    throw UsageError(str(NOTHING_TO_DO));
  }
  return o;
}

// "1,3-5" as the sorted texture numbers it names.
std::set<std::uint64_t> texture_list(const std::string& text) {
  // "1,3-5" is read as the items "1" and "3-5" and gives 1, 3, 4, 5. The set drops repeats, so
  // "3,1-3" gives 1, 2, 3.
  std::set<std::uint64_t> out;
  std::string_view rest = text;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const auto dash = item.find('-');
    const auto first = parse_decimal(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parse_decimal(item.substr(dash + 1));
    // Testing the order first keeps the subtraction from wrapping below zero. The limit holds for
    // each range, not for the whole list: 0-65535 is still accepted, 0-65536 is not.
    if (!first || !last || *last < *first || *last - *first > MAX_LIST_RANGE) {
      throw UsageError(texts::fill(NOT_A_LIST, {text}));
    }
    for (std::uint64_t i = *first; i <= *last; ++i) out.insert(i);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

// Warns about each --map whose colour no slot of the recolour showed (as written in `written`);
// true when every one was found.
bool mappings_all_found(Session& s, const std::vector<std::string>& written, const std::vector<bool>& found) {
  bool all = true;
  // `written` and `found` run in parallel, one entry for each --map in the order given. The loop
  // does not stop at the first miss, so every missing colour gets its warning.
  for (std::size_t m = 0; m < found.size(); ++m) {
    if (found[m]) continue;
    s.warn(texts::fill(MAP_NOT_FOUND, {written[m]}));
    all = false;
  }
  return all;
}

}  // namespace

int run_palette_out(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const auto format_text = inv.value(opt::FORMAT).value_or("hex");
  const auto format = palette_file_format_named(format_text);
  if (!format) throw UsageError(texts::fill(UNKNOWN_FORMAT, {format_text}));
  const auto output = inv.value(opt::OUTPUT);
  // Without -o the palette is printed as text with its trailing newlines cut, which would damage a
  // binary file.
  if (*format == PaletteFileFormat::act && !output) throw UsageError(str(ACT_NEEDS_FILE));
  // Tested before the archive is opened, so a refused output costs no reading.
  if (output && !s.spares_inputs(*output, {operand_file(inv.operands[0])})) return EXIT_REFUSED;
  if (!s.open(inv.operands[0]) || !s.has_texture(idx, inv.operands[1])) return EXIT_REFUSED;
  // The palette of a texture the window can show, as its swatches show it.
  if (!s.decode_shown(static_cast<std::size_t>(idx))) return EXIT_REFUSED;
  const TextureRecord& rec = s.records()[static_cast<std::size_t>(idx)];
  // For "maps/hero.spa" and texture 3 the title is "hero texture 3": stem() drops the folder and
  // the last extension.
  const std::string title = utf8_text(utf8_path(inv.operands[0]).stem()) + " texture " + num(idx);
  const Bytes file = texture_palette_file(rec, *format, title);
  if (!output) {
    std::string text(file.begin(), file.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) s.say(text);
    return EXIT_DONE;
  }
  // "-" sends the file's bytes as they are, unlike leaving out -o, which trims the newlines at the
  // end. For act the result of out_binary decides the exit status.
  if (*output == STANDARD_OUTPUT) {
    if (*format != PaletteFileFormat::act) {
      s.console().out_bytes(file);
      return EXIT_DONE;
    }
    return s.console().out_binary(file) ? EXIT_DONE : EXIT_REFUSED;
  }
  write_whole_file(*output, file);
  const Message written = palette_written_message(Front::command_line, rec.pal_data.size() / 2,
                                                  static_cast<std::size_t>(idx), *output);
  s.tell(written.title + ": " + written.text);
  return EXIT_DONE;
}

int run_set_palette(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const std::string& path = inv.operands[2];
  // Just the palette file is guarded here; the archive edited may be its own output.
  if (!s.spares_inputs(inv.output(), {path})) return EXIT_REFUSED;
  std::optional<Bytes> palette_bytes;
  const auto set_one = [&](Lines& lines) {
    const TextureRecord* rec = palette_record(s, idx, inv.operands[1]);
    if (!rec) return false;
    // The slot count is taken from the texture at hand, so the kept bytes are parsed again on each
    // call.
    const std::size_t slots = slot_count(*rec);
    PaletteToSet file;
    try {
      // Read once, for standard input is read once, and kept for the next archive.
      if (!palette_bytes) palette_bytes = read_input(path);
      file = palette_to_set(*palette_bytes, slots);
    } catch (const Failure& e) {
      // Caught here so that the message names the palette file; exceptions that are not a Failure
      // pass through.
      s.fail(palette_file_failed_message(Front::command_line, path, e.what()).text);
      return false;
    }
    const PaletteRgb& colors = file.colors;
    // Some palette files are tables that do not say how many of their colours count. For 16 slots
    // and a table of 256, the first 16 are used and the report says so.
    if (file.table_cut)
      lines.push_back(s.prefix +
                      texts::fill(TABLE_USED, {path, counted(file.table_colors, "colour"), num(slots)}));
    // Too many colours are an error, not cut to fit. Fewer than the slots pass this test and go to
    // set_palette.
    if (colors.size() > slots) {
      s.show(too_many_colours_message(Front::command_line, path, colors.size(), static_cast<std::size_t>(idx),
                                      slots));
      return false;
    }
    const PaletteResult result = s.doc().set_palette(static_cast<std::size_t>(idx), colors);
    if (!result.ok()) return false;
    lines.push_back(s.line_of(palette_set_message(Front::command_line, result, path)));
    return true;
  };
  return edit_and_save(s, {inv.operands[0]}, inv.output(), texts::STEP_SET_PALETTE, set_one);
}

int run_copy_palette(Session& s, const Invocation& inv) {
  const auto from = number_operand(inv.operands[1], "texture number");
  const auto to = number_operand(inv.operands[2], "texture number");
  // Holds the colours when another archive gives them. They are read once, before any edit; when
  // it stays empty, copy_one reads them from the archive being edited.
  std::optional<PaletteRgb> donated;
  if (const auto other = inv.value(opt::FROM_ARCHIVE)) {
    // The archive edited may be its own output, also when it gives the colours.
    if (!same_file(operand_file(*other), operand_file(inv.operands[0])) &&
        !s.spares_inputs(inv.output(), {operand_file(*other)})) {
      return EXIT_REFUSED;
    }
    // A session of its own, so that opening the donor does not replace the archive in `s`. It ends
    // with this block and its records with it, which is why the colours are kept and not the
    // record.
    Session donor(s.console(), s.shared_workspace());
    if (!donor.open(*other)) return EXIT_REFUSED;
    const TextureRecord* rec = palette_record(donor, from, inv.operands[1]);
    if (!rec) return EXIT_REFUSED;
    donated = parse_palette_rgb(rec->pal_data);
  }
  const auto copy_one = [&](Lines& lines) {
    PaletteRgb source;
    if (donated) {
      source = *donated;
    } else {
      // Both textures are in the open archive here, and the source is looked up first, so its
      // error is the one shown when both numbers are bad.
      const TextureRecord* rec = palette_record(s, from, inv.operands[1]);
      if (!rec) return false;
      source = parse_palette_rgb(rec->pal_data);
    }
    const TextureRecord* target = palette_record(s, to, inv.operands[2]);
    if (!target) return false;
    const PaletteResult result = s.doc().copy_palette(static_cast<std::size_t>(to), source);
    if (!result.ok()) return false;
    lines.push_back(s.line_of(palette_copied_message(Front::command_line, result, from)));
    return true;
  };
  return edit_and_save(s, {inv.operands[0]}, inv.output(), texts::STEP_COPY_PALETTE, copy_one);
}

int run_recolor(Session& s, const Invocation& inv) {
  const RecolorOptions options = recolor_options(inv);
  const auto list = inv.value(opt::TEXTURES);
  // texture_list returns at least one number or throws, so an empty set here means that --textures
  // was not given.
  const std::set<std::uint64_t> chosen = list ? texture_list(*list) : std::set<std::uint64_t>{};
  // Over several archives, a --map counts as found when any of them showed it.
  std::vector<bool> found(options.map.size(), false);
  // This count and `found` live outside recolor_one because they add up over all its calls;
  // anything_changed reads them.
  std::size_t slots_changed = 0;
  const auto recolor_one = [&](Lines& lines) {
    std::vector<std::size_t> targets;
    for (const std::uint64_t i : chosen) {
      if (!s.has_texture(i)) return false;  // names the missing texture before anything changes
      targets.push_back(static_cast<std::size_t>(i));
    }
    const RecolorResult result = s.doc().recolor(targets, options);
    if (!result.ok()) return false;
    slots_changed += result.slots_changed();
    // A mapping once found stays found, even if a later archive does not show its colour.
    for (std::size_t m = 0; m < result.mappings_found.size() && m < found.size(); ++m)
      found[m] = found[m] || result.mappings_found[m];
    for (const RecoloredTexture& took : result.textures) {
      // A texture without a palette gets a line in the report but does not fail the command.
      if (took.skipped) {
        lines.push_back(s.prefix + texts::fill(RECOLOR_SKIPPED,
                                               {num(took.texture), format_name(s.records()[took.texture])}));
        continue;
      }
      const std::string what = took.changed_slots.empty()       ? "no slot changed"
                               : took.changed_slots.size() == 1 ? "slot " + slot_list(took.changed_slots)
                                                                : "slots " + slot_list(took.changed_slots);
      lines.push_back(s.prefix + texts::fill(RECOLOR_SLOTS, {num(took.texture), what}));
    }
    // The total is for this archive alone, unlike slots_changed, which runs over all of them.
    lines.push_back(s.prefix +
                    texts::fill(RECOLOR_TOTAL, {counted(result.slots_changed(), "slot"),
                                                counted(result.textures_changed().size(), "texture")}));
    return true;
  };
  const auto anything_changed = [&] {
    // The warnings come from mappings_all_found, so it must stay on the left of &&: behind the
    // count it would be skipped whenever a slot had changed. This fails when a mapping was missed
    // and no slot changed. With no --map at all, `found` is empty and counts as all found, so
    // "--hue 0" alone does not fail here.
    if (!mappings_all_found(s, inv.all_values(opt::MAP), found) && slots_changed == 0) {
      s.fail(str(NOTHING_CHANGED));
      return false;
    }
    return true;
  };
  return edit_and_save(s, inv.operands, inv.output(), texts::STEP_RECOLOUR, recolor_one, anything_changed);
}

int run_set_color(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const auto slot = number_operand(inv.operands[2], "palette slot");
  // Checked before the archive is opened, so a mistyped colour is reported first.
  const auto color = parse_color(inv.operands[3]);
  if (!color) throw UsageError(texts::fill(NOT_A_COLOUR, {inv.operands[3]}));
  if (!s.open(inv.operands[0]) || !s.has_texture(idx, inv.operands[1])) return EXIT_REFUSED;
  const auto texture = static_cast<std::size_t>(idx);
  // A swatch of a texture the window can show, as a click on it would change it.
  if (!s.decode_shown(texture)) return EXIT_REFUSED;
  const std::size_t slots = palette_swatches(s.records()[texture].pal_data).size();
  // Slots count from 0: with 16 of them, 15 is the last and 16 is refused. The comparison comes
  // before the cast below, so a huge number cannot be cut down to a valid slot.
  if (slot >= slots) {
    s.fail(texts::fill(NO_SUCH_SLOT, {num(slot), num(idx), counted(slots, "palette slot")}));
    return EXIT_REFUSED;
  }
  const auto slot_index = static_cast<std::size_t>(slot);
  if (!s.doc().set_slot_colors({{texture, slot_index, *color}}, Document::SameColor::rewrite).ok()) {
    return EXIT_REFUSED;
  }
  // Read again after the edit, so the report shows the colour the slot now holds. That can differ
  // from the one typed, since #RRGGBB has 24 bits and a slot 16.
  const auto swatches = palette_swatches(s.records()[texture].pal_data);
  const std::string line = texts::fill(COLOUR_SET, {num(slot), num(idx), swatches[slot_index].text});
  return s.save(inv.output(), {line}) ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace quibor::cli
