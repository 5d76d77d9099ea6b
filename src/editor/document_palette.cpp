// The Document's palette changes: slot colours, palettes set or copied, and recolouring.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/precondition.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "editor/document.h"
#include "editor/texts.h"

namespace quibor {

namespace {

bool slot0_clear(const TextureRecord& rec) {
  return color0_clear(parse_tex_param(rec.tex_param));
}

// The slots recolor changes in `rec`, or nothing for a texture it skips for want of a palette.
std::optional<std::vector<SlotChange>> recolor_changes(const TextureRecord& rec,
                                                       const RecolorOptions& options) {
  if (!is_paletted(parse_tex_param(rec.tex_param).format) || rec.pal_data.size() < 2) return std::nullopt;
  // A clear colour 0 is no colour the user sees.
  return recolor_palette(rec.pal_data, options, slot0_clear(rec) ? 1 : 0);
}

std::vector<SlotColor> palette_slots(std::size_t texture, const PaletteRgb& colors) {
  std::vector<SlotColor> slots;
  for (std::size_t slot = 0; slot < colors.size(); ++slot) slots.push_back({texture, slot, colors[slot]});
  return slots;
}

using texts::str;

}  // namespace

// Builds the byte writes and the new palettes side by side in `edit` and leaves the document
// alone; apply makes the change. Textures and slots must be in range, which apply_slots checks
// first. The returned entries ascend by texture, each with its slots in the order given.
std::vector<TextureSlots> Document::slot_writes(const std::vector<SlotColor>& colors, SameColor same,
                                                Edit& edit) const {
  std::map<std::size_t, Bytes> palettes;  // the new pal_data of each texture touched
  std::map<std::size_t, std::vector<std::size_t>> slots;
  for (const SlotColor& c : colors) {
    const TextureRecord& rec = records_[c.texture];
    // One working copy per texture gathers its changes, so a slot named twice is compared the
    // second time with the colour just put there.
    Bytes& pal = palettes.try_emplace(c.texture, rec.pal_data).first->second;
    const auto word = rgba_to_rgb555_bytes(c.color.r, c.color.g, c.color.b);
    // The top bit of the stored word is left out of the comparison: bytes FF FF count as holding
    // FF 7F. With keep_bytes such a slot stays as it is, otherwise it is rewritten as FF 7F.
    const bool holds = pal[2 * c.slot] == word[0] && (pal[2 * c.slot + 1] & 0x7F) == word[1];
    if (holds && same == SameColor::keep_bytes) continue;
    edit.writes.push_back({pos_add(rec.palette_start(), 2 * static_cast<std::uint64_t>(c.slot)),
                           Bytes(word.begin(), word.end())});
    pal[2 * c.slot] = word[0];
    pal[2 * c.slot + 1] = word[1];
    slots[c.texture].push_back(c.slot);
  }
  for (auto& [idx, pal] : palettes) {
    // A texture whose colours were all skipped still has a working copy, equal to its record;
    // leaving it out keeps it from being listed as changed.
    if (same == SameColor::keep_bytes && pal == records_[idx].pal_data) continue;
    edit.palettes.emplace_back(idx, std::move(pal));
    edit.textures.push_back(idx);
  }
  std::vector<TextureSlots> changed;
  for (auto& [idx, written] : slots) changed.push_back({idx, std::move(written)});
  return changed;
}

PaletteResult Document::apply_slots(const std::string& name, const std::vector<SlotColor>& colors,
                                    SameColor same) {
  // All entries are checked before anything is built, so one bad slot refuses the whole list. A
  // 32-byte palette has slots 0 to 15; a texture without palette data has none.
  for (const SlotColor& c : colors) {
    if (c.texture >= records_.size()) return PaletteResult::refuse(CommandRefusal::no_such_texture);
    if (c.slot >= records_[c.texture].pal_data.size() / 2)
      return PaletteResult::refuse(CommandRefusal::no_such_slot);
  }
  Edit edit;
  PaletteResult result;
  result.changed = slot_writes(colors, same, edit);
  // Applying an empty edit would still add an undo step and drop the undone ones.
  if (!result.changed.empty()) apply(name, edit);
  return result;
}

PaletteResult Document::set_slot_colors(const std::vector<SlotColor>& colors, SameColor same) {
  return apply_slots(str(texts::STEP_COLOUR_EDIT), colors, same);
}

PaletteResult Document::set_palette(std::size_t texture, const PaletteRgb& colors) {
  // Surplus colours are refused here, not cut: 20 colours for 16 slots fail at slot 16.
  PaletteResult result = apply_slots(str(texts::STEP_SET_PALETTE), palette_slots(texture, colors));
  if (result.ok()) {
    result.texture = texture;
    result.palette_slots = records_[texture].pal_data.size() / 2;
    result.colors = result.offered = colors.size();
  }
  return result;
}

PaletteResult Document::copy_palette(std::size_t to, const PaletteRgb& colors) {
  if (to >= records_.size()) return PaletteResult::refuse(CommandRefusal::no_such_texture);
  const std::size_t slots = records_[to].pal_data.size() / 2;
  PaletteRgb shared = colors;
  // Surplus colours are cut: 20 offered to 16 slots give colors 16 and offered 20, while 8 offered
  // leave slots 8 to 15 unchanged.
  shared.resize(std::min(colors.size(), slots));
  PaletteResult result = apply_slots(str(texts::STEP_COPY_PALETTE), palette_slots(to, shared));
  if (result.ok()) {
    result.texture = to;
    result.palette_slots = slots;
    result.colors = shared.size();
    result.offered = colors.size();
  }
  return result;
}

PaletteResult Document::copy_palette(std::size_t to, std::size_t from) {
  if (to >= records_.size() || from >= records_.size())
    return PaletteResult::refuse(CommandRefusal::no_such_texture);
  return copy_palette(to, parse_palette_rgb(records_[from].pal_data));
}

RecolorResult Document::recolor(const std::vector<std::size_t>& textures, const RecolorOptions& options) {
  std::vector<std::size_t> targets;
  if (!options.all_textures) {
    for (const std::size_t idx : textures) {
      // Repeats go and the first place is kept: 4, 1, 4 becomes 4, 1. A second pass would start
      // from the same unchanged record and list the texture twice.
      if (std::find(targets.begin(), targets.end(), idx) == targets.end()) targets.push_back(idx);
    }
  }
  // Reached with all_textures set or with an empty list; both mean every texture.
  if (targets.empty()) {
    for (std::size_t i = 0; i < records_.size(); ++i) targets.push_back(i);
  }
  for (const std::size_t idx : targets) {
    if (idx >= records_.size()) return RecolorResult::refuse(CommandRefusal::no_such_texture);
  }
  RecolorResult result;
  result.mappings_found.assign(options.map.size(), false);
  Edit edit;
  for (const std::size_t idx : targets) {
    const TextureRecord& rec = records_[idx];
    // Every target gets an entry, even one that is skipped or comes out unchanged, so the results
    // follow the order of the targets.
    RecoloredTexture& took = result.textures.emplace_back(RecoloredTexture{idx, false, {}});
    const auto changes = recolor_changes(rec, options);
    if (!changes) {
      took.skipped = true;
      continue;
    }
    if (changes->empty()) continue;
    Bytes pal = rec.pal_data;
    for (const SlotChange& c : *changes) {
      // Read before the new bytes go in below, since mappings are matched against the old colour.
      // One colour may mark several mappings as found.
      const std::uint16_t before = read_u16le(pal, 2 * c.slot);
      for (std::size_t m = 0; m < options.map.size(); ++m) {
        if (mapping_matches(options.map[m].first, before)) result.mappings_found[m] = true;
      }
      edit.writes.push_back({pos_add(rec.palette_start(), 2 * static_cast<std::uint64_t>(c.slot)),
                             Bytes(c.bytes.begin(), c.bytes.end())});
      pal[2 * c.slot] = c.bytes[0];
      pal[2 * c.slot + 1] = c.bytes[1];
      took.changed_slots.push_back(c.slot);
    }
    edit.palettes.emplace_back(idx, std::move(pal));
  }
  if (!result.archive_changed()) return result;
  edit.textures = result.textures_changed();
  apply(str(texts::STEP_RECOLOUR), edit);
  return result;
}

// Goes through the same recolor_changes as recolor, so it gives the palette that would be stored,
// but on a copy and with no undo step. A skipped texture gives its palette unchanged; an index out
// of range throws instead of refusing.
Bytes Document::recolored_palette(std::size_t texture, const RecolorOptions& options) const {
  if (texture >= records_.size())
    throw PreconditionError("recolored_palette: no texture " + std::to_string(texture));
  const TextureRecord& rec = records_[texture];
  Bytes pal = rec.pal_data;
  for (const SlotChange& c : recolor_changes(rec, options).value_or(std::vector<SlotChange>{})) {
    pal[2 * c.slot] = c.bytes[0];
    pal[2 * c.slot + 1] = c.bytes[1];
  }
  return pal;
}

}  // namespace quibor
