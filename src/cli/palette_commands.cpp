#include "cli/palette_commands.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <string_view>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "codec/rgb555.h"
#include "editor/texts.h"
#include "exchange/palette_files.h"
#include "exchange/recolor.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NO_PALETTE = "texture {} ({}) has no palette";
constexpr std::string_view TOO_MANY_COLOURS =
    "{} holds {} colours but texture {} has {} palette slots; nothing was written";
constexpr std::string_view PALETTE_WRITTEN = "Palette: {} colours of texture {} written to {}";
constexpr std::string_view PALETTE_SET = "Palette: texture {}: {} colours set from {} ({} slots changed)";
constexpr std::string_view PALETTE_SET_SHORT =
    "Palette: texture {}: {} colours set from {} into slots {} of {}; slots {} keep theirs ({} slots "
    "changed)";
constexpr std::string_view PALETTE_COPIED =
    "Palette: texture {}: {} colours copied from texture {} ({} slots changed)";
constexpr std::string_view PALETTE_COPIED_PART =
    "Palette: texture {}: slots {} of {} copied from the {} of texture {} ({} slots changed)";
constexpr std::string_view RECOLOR_SKIPPED = "Recolor: texture {} ({}) has no palette; skipped";
constexpr std::string_view RECOLOR_SLOTS = "Recolor: texture {}: {}";
constexpr std::string_view RECOLOR_TOTAL = "Recolor: {} slots changed in {} textures";
constexpr std::string_view ACT_NEEDS_FILE = "--format act writes binary: give -o FILE";
constexpr std::string_view UNKNOWN_FORMAT = "'{}' is not a palette format: write hex, gpl, pal or act";
constexpr std::string_view NOTHING_TO_DO = "nothing to do: give --hue, --saturation, --lightness or --map";
constexpr std::string_view NOT_A_REAL = "'{}' is not a number for {}";
constexpr std::string_view NOT_A_FACTOR = "{} takes a factor of 0 or more, not '{}'";
constexpr std::string_view NOT_A_MAPPING = "'{}' is not a mapping: write '#RRGGBB=#RRGGBB'";
constexpr std::string_view NOT_A_LIST = "'{}' is not a texture list: write numbers and ranges, e.g. 1,3-5";
constexpr std::string_view NO_SUCH_SLOT = "slot {} does not exist: texture {} has {} palette slots";
constexpr std::string_view NOT_A_COLOUR = "'{}' is not a colour: write #RRGGBB";
constexpr std::string_view COLOUR_SET = "Colour: slot {} of texture {} is now {}";

// The editor's palette edit, its refresh kept quiet: a command prints its own lines.
CommandResult set_quietly(Session& s, const std::vector<SlotColor>& edits) {
  s.dialogs.set_quiet(true);
  const CommandResult result = s.editor.set_palette_colors(edits);
  s.dialogs.set_quiet(false);
  return result;
}

// A texture header counts at most this many textures; a longer range is a typo.
constexpr std::uint64_t MAX_LIST_RANGE = 0xFFFF;

std::string format_name(const TextureRecord& rec) {
  return get_format_name(static_cast<int>(rec.tex_param & 7u));
}

std::size_t slot_count(const TextureRecord& rec) {
  return rec.pal_data.size() / 2;
}

// The record of texture `index` of the open archive, or nothing after saying why.
const TextureRecord* palette_record(Session& s, std::uint64_t index) {
  if (!s.select(index)) return nullptr;
  const TextureRecord& rec = s.editor.document().records()[static_cast<std::size_t>(index)];
  if (!is_paletted(parse_tex_param(rec.tex_param).format) || slot_count(rec) == 0) {
    s.fail(texts::fill(NO_PALETTE, {num(index), format_name(rec)}));
    return nullptr;
  }
  return &rec;
}

// Slots 0..n-1 of texture idx set to `colors` through the editor; the slots it changed.
std::optional<std::size_t> set_colours(Session& s, std::size_t idx, const PaletteRgb& colors) {
  std::vector<SlotColor> edits;
  for (std::size_t slot = 0; slot < colors.size(); ++slot) edits.push_back({idx, slot, colors[slot]});
  const CommandResult result = set_quietly(s, edits);
  if (!result.ok()) return std::nullopt;
  return result.slots_changed;
}

double real_option(const Invocation& inv, const OptionId& option, double fallback, bool factor) {
  const auto text = inv.value(option);
  if (!text) return fallback;
  double v = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(v)) {
    throw UsageError(texts::fill(NOT_A_REAL, {*text, option.long_name}));
  }
  if (factor && v < 0) throw UsageError(texts::fill(NOT_A_FACTOR, {option.long_name, *text}));
  return v;
}

RgbTriple rgb_of(const ChosenColor& c) {
  return {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b)};
}

RecolorOptions recolor_options(const Invocation& inv) {
  RecolorOptions o;
  o.hue_degrees = real_option(inv, opt::HUE, 0.0, false);
  o.saturation = real_option(inv, opt::SATURATION, 1.0, true);
  o.lightness = real_option(inv, opt::LIGHTNESS, 1.0, true);
  for (const std::string& m : inv.all_values(opt::MAP)) {
    const auto eq = m.find('=');
    const auto from = parse_color(std::string_view(m).substr(0, eq));
    const auto to = eq == std::string::npos ? std::nullopt : parse_color(std::string_view(m).substr(eq + 1));
    if (!from || !to) throw UsageError(texts::fill(NOT_A_MAPPING, {m}));
    o.map.emplace_back(rgb_of(*from), rgb_of(*to));
  }
  if (!inv.value(opt::HUE) && !inv.value(opt::SATURATION) && !inv.value(opt::LIGHTNESS) && o.map.empty()) {
    throw UsageError(str(NOTHING_TO_DO));
  }
  return o;
}

// "1,3-5" as the sorted texture numbers it names.
std::set<std::uint64_t> texture_list(const std::string& text) {
  std::set<std::uint64_t> out;
  std::string_view rest = text;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const auto dash = item.find('-');
    const auto first = parse_decimal(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parse_decimal(item.substr(dash + 1));
    if (!first || !last || *last < *first || *last - *first > MAX_LIST_RANGE) {
      throw UsageError(texts::fill(NOT_A_LIST, {text}));
    }
    for (std::uint64_t i = *first; i <= *last; ++i) out.insert(i);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

int run_palette_out(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const auto format_text = inv.value(opt::FORMAT).value_or("hex");
  const auto format = palette_file_format_named(format_text);
  if (!format) throw UsageError(texts::fill(UNKNOWN_FORMAT, {format_text}));
  const auto output = inv.value(opt::OUTPUT);
  if (*format == PaletteFileFormat::act && !output) throw UsageError(str(ACT_NEEDS_FILE));
  if (!s.open(inv.operands[0]) || !s.select(idx)) return EXIT_REFUSED;
  if (!s.editor.update_preview().ok()) return EXIT_REFUSED;  // the decoder refused and has said why
  PaletteRgb colors;
  for (const auto& swatch : s.view.swatches) colors.push_back(swatch.color);
  const std::string title = fs::path(inv.operands[0]).stem().string() + " texture " + num(idx);
  const Bytes file = write_palette_file(colors, *format, title);
  if (!output) {
    std::string text(file.begin(), file.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) s.say(text);
    return EXIT_DONE;
  }
  write_whole_file(*output, file);
  s.say(texts::fill(PALETTE_WRITTEN, {num(colors.size()), num(idx), *output}));
  return EXIT_DONE;
}

int run_set_palette(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const std::string& path = inv.operands[2];
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  const TextureRecord* rec = palette_record(s, idx);
  if (!rec) return EXIT_REFUSED;
  const Bytes file = read_whole_file(path);  // a file that cannot be read stops the command
  PaletteRgb colors;
  try {
    colors = read_palette_file(file);
  } catch (const Failure& e) {
    s.fail(path + ": " + e.what());
    return EXIT_REFUSED;
  }
  const std::size_t slots = slot_count(*rec);
  if (colors.size() > slots) {
    s.fail(texts::fill(TOO_MANY_COLOURS, {path, num(colors.size()), num(idx), num(slots)}));
    return EXIT_REFUSED;
  }
  const auto changed = set_colours(s, static_cast<std::size_t>(idx), colors);
  if (!changed) return EXIT_REFUSED;
  if (colors.size() == slots) {
    s.say(texts::fill(PALETTE_SET, {num(idx), num(colors.size()), path, num(*changed)}));
  } else {
    s.say(
        texts::fill(PALETTE_SET_SHORT, {num(idx), num(colors.size()), path, slot_range(0, colors.size() - 1),
                                        num(slots), slot_range(colors.size(), slots - 1), num(*changed)}));
  }
  return s.save(inv.output()) ? EXIT_DONE : EXIT_REFUSED;
}

int run_copy_palette(Session& s, const Invocation& inv) {
  const auto from = number_operand(inv.operands[1], "texture number");
  const auto to = number_operand(inv.operands[2], "texture number");
  PaletteRgb source;
  if (const auto other = inv.value(opt::FROM_ARCHIVE)) {
    Session donor(s.console());
    if (!donor.open(*other)) return EXIT_REFUSED;
    const TextureRecord* rec = palette_record(donor, from);
    if (!rec) return EXIT_REFUSED;
    source = parse_palette_rgb(rec->pal_data);
  }
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  if (!inv.value(opt::FROM_ARCHIVE)) {
    const TextureRecord* rec = palette_record(s, from);
    if (!rec) return EXIT_REFUSED;
    source = parse_palette_rgb(rec->pal_data);
  }
  const TextureRecord* target = palette_record(s, to);
  if (!target) return EXIT_REFUSED;
  const std::size_t slots = slot_count(*target);
  const std::size_t shared = std::min(slots, source.size());
  const std::size_t from_slots = source.size();
  source.resize(shared);
  const auto changed = set_colours(s, static_cast<std::size_t>(to), source);
  if (!changed) return EXIT_REFUSED;
  if (from_slots == slots) {
    s.say(texts::fill(PALETTE_COPIED, {num(to), num(shared), num(from), num(*changed)}));
  } else {
    s.say(texts::fill(PALETTE_COPIED_PART, {num(to), slot_range(0, shared - 1), num(slots), num(from_slots),
                                            num(from), num(*changed)}));
  }
  return s.save(inv.output()) ? EXIT_DONE : EXIT_REFUSED;
}

int run_recolor(Session& s, const Invocation& inv) {
  const RecolorOptions options = recolor_options(inv);
  const auto list = inv.value(opt::TEXTURES);
  const std::set<std::uint64_t> chosen = list ? texture_list(*list) : std::set<std::uint64_t>{};
  if (!s.open(inv.operands[0])) return EXIT_REFUSED;
  const auto& records = s.editor.document().records();
  std::vector<std::size_t> targets;
  if (list) {
    for (const std::uint64_t i : chosen) {
      if (!s.select(i)) return EXIT_REFUSED;  // names the missing texture before anything changes
      targets.push_back(static_cast<std::size_t>(i));
    }
  } else {
    for (std::size_t i = 0; i < records.size(); ++i) targets.push_back(i);
  }

  std::vector<SlotColor> edits;
  std::size_t textures_changed = 0;
  for (const std::size_t idx : targets) {
    const TextureRecord& rec = records[idx];
    const TexParam param = parse_tex_param(rec.tex_param);
    if (!is_paletted(param.format) || slot_count(rec) == 0) {
      s.say(texts::fill(RECOLOR_SKIPPED, {num(idx), format_name(rec)}));
      continue;
    }
    // A clear colour 0 is no colour the user sees.
    const bool clear0 = color0_clear(param);
    const auto changes = recolor_palette(rec.pal_data, options, clear0 ? 1 : 0);
    std::vector<std::size_t> slots;
    for (const SlotChange& c : changes) {
      slots.push_back(c.slot);
      edits.push_back({idx, c.slot, rgb555_to_rgb(static_cast<std::uint16_t>(c.bytes[0] | c.bytes[1] << 8))});
    }
    if (!slots.empty()) ++textures_changed;
    const std::string what = slots.empty()       ? "no slot changed"
                             : slots.size() == 1 ? "slot " + slot_list(slots)
                                                 : "slots " + slot_list(slots);
    s.say(texts::fill(RECOLOR_SLOTS, {num(idx), what}));
  }
  const CommandResult result = set_quietly(s, edits);
  if (!result.ok()) return EXIT_REFUSED;
  s.say(texts::fill(RECOLOR_TOTAL, {num(result.slots_changed), num(textures_changed)}));
  return s.save(inv.output()) ? EXIT_DONE : EXIT_REFUSED;
}

int run_set_color(Session& s, const Invocation& inv) {
  const auto idx = number_operand(inv.operands[1], "texture number");
  const auto slot = number_operand(inv.operands[2], "palette slot");
  const auto color = parse_color(inv.operands[3]);
  if (!color) throw UsageError(texts::fill(NOT_A_COLOUR, {inv.operands[3]}));
  if (!s.open(inv.operands[0]) || !s.select(idx)) return EXIT_REFUSED;
  if (!s.editor.update_preview().ok()) return EXIT_REFUSED;  // the decoder refused and has said why
  if (slot >= s.view.swatches.size()) {
    s.fail(texts::fill(NO_SUCH_SLOT, {num(slot), num(idx), num(s.view.swatches.size())}));
    return EXIT_REFUSED;
  }
  const auto slot_index = static_cast<std::size_t>(slot);
  s.dialogs.color_answer = *color;
  if (!s.editor.edit_color(*s.view.binding, slot_index).ok()) return EXIT_REFUSED;
  if (slot_index < s.view.swatches.size()) {
    s.say(texts::fill(COLOUR_SET, {num(slot), num(idx), s.view.swatches[slot_index].text}));
  }
  return s.save(inv.output()) ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace quibor::cli
