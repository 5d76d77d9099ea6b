/*
 * Turns the outcomes of the editor's operations into Message values of kind, title and text;
 * showing them is left to the caller. Many functions take a Front and choose between the window's
 * wording from texts and the command line's patterns below. Refusals go through the
 * refusal_message overloads, which return nothing where no message belongs. The values handed to
 * texts::fill must stand in the order of the pattern's braces, so a reworded pattern may need its
 * list reordered too.
 */
#include "editor/report.h"

#include "archive/archive.h"
#include "archive/text_format.h"
#include "archive/utf8_path.h"
#include "codec/image.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/notes.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor {

namespace {

// The command line's words, where they are not the window's.
constexpr std::string_view LINE_PALETTE_SET = "texture {}: {} set from {} ({} changed)";
constexpr std::string_view LINE_PALETTE_SET_SHORT =
    "texture {}: {} set from {} into slots {} of {}; slots {} keep theirs ({} changed)";
constexpr std::string_view LINE_PALETTE_COPIED = "texture {}: {} copied from texture {} ({} changed)";
constexpr std::string_view LINE_PALETTE_COPIED_PART =
    "texture {}: slots {} of {} copied from the {} of texture {} ({} changed)";
constexpr std::string_view QUALITY = "Quality: {}";
constexpr std::string_view PALETTE_REDUCED = "Palette: {}{}; the image's {} colours were reduced to {}.";
constexpr std::string_view LINE_TEXTURE_EXPORTED = "texture {} saved as {}";
constexpr std::string_view LINE_PALETTE_WRITTEN = "{} of texture {} written to {}";
constexpr std::string_view LINE_NOT_AN_ARCHIVE = "{} is not a particle archive";
constexpr std::string_view LINE_TOO_MANY_COLOURS = "{} holds {} but texture {} has {}; nothing was written";

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// "0-3" for the first four slots, "0" for one.
std::string first_slots(std::size_t count) {
  // Needs a count of at least 1: count - 1 is unsigned and would wrap at 0.
  return count == 1 ? "0" : "0-" + num(count - 1);
}

// "Palette: 2 slots (1 kept for transparency); the image's 37 colours were reduced to 1."
std::string reduction_text(const PaletteReduction& r) {
  const std::string held = num(r.palette_slots) + (r.palette_slots == 1 ? " slot" : " slots");
  // With no slot reserved the bracket disappears and the semicolon follows the slot count
  // directly.
  const std::string kept = r.reserved ? " (" + num(r.reserved) + " kept for transparency)" : "";
  return texts::fill(PALETTE_REDUCED, {held, kept, num(r.image_colors), num(r.kept_colors)});
}

// "The PNG's palette has 47 entries for 8 slots: imported by its colours."
std::string indexed_fallback_text(const IndexedFallback& why) {
  // A clear entry zero is named as the reason first; the counts are given when that does not
  // apply.
  if (why.entry_zero_clear) return std::string(texts::ENTRY_ZERO_BY_COLOURS);
  return texts::fill(texts::INDEXED_BY_COLOURS, {num(why.entries), num(why.palette_slots)});
}

Message information(std::string_view title, std::string text) {
  return Message{MessageKind::information, std::string(title), std::move(text)};
}

}  // namespace

// Words a refusal that came with details. The size fields mean different things by kind: for
// wrong_size they are the size the PNG must have, for too_large the size of the image itself.
std::optional<Message> refusal_message(const Refusal& refusal) {
  const auto box = [](MessageKind kind, std::string_view title, std::string text) {
    return Message{kind, std::string(title), std::move(text)};
  };
  switch (refusal.kind) {
    case RefusalKind::compressed_4x4:
      return box(MessageKind::warning, texts::COMP4X4, std::string(texts::COMPRESSED_FORMAT));
    case RefusalKind::wrong_size:
      return box(
          MessageKind::error, texts::SIZE_ERROR,
          texts::fill(texts::PNG_MUST_BE, {std::to_string(refusal.width), std::to_string(refusal.height)}));
    case RefusalKind::no_texel_layout:
      // Not the decoder's box again: the import may have shown that one just before.
      if (refusal.format == TextureFormat::comp4x4) {
        return box(MessageKind::warning, texts::COMP4X4, std::string(texts::COMP4X4_IMPORT_REFUSED));
      }
      // The box is titled with the name of the texture's format.
      return box(MessageKind::warning, get_format_name(static_cast<int>(refusal.format)),
                 std::string(texts::NO_TEXEL_LAYOUT));
    case RefusalKind::too_large:
      return box(MessageKind::error, texts::ERROR, image_too_large_text(refusal.width, refusal.height));
    case RefusalKind::no_palette:
      return box(MessageKind::error, texts::ERROR, std::string(texts::NO_VALID_PALETTE));
  }
  // A kind without a case above ends here, without a message.
  return std::nullopt;
}

// Differs from refusal_message in one case: a wrong size at the command line, where the line names
// both the PNG's size and the texture's. The PNG bytes are read in that case alone.
std::optional<Message> import_refused_message(Front front, std::size_t texture, const Refusal& refusal,
                                              ByteView png) {
  if (front == Front::window || refusal.kind != RefusalKind::wrong_size) return refusal_message(refusal);
  // The refusal carries just the size the texture needs, so the PNG's own size is taken from its
  // header again.
  const PngInfo info = read_png_info(png);  // the import read this header a moment ago
  const auto n = [](auto v) { return std::to_string(v); };
  return Message{
      MessageKind::error, std::string(texts::SIZE_ERROR),
      texts::fill("the PNG is {}x{}, texture {} is {}x{}",
                  {n(info.width), n(info.height), n(texture), n(refusal.width), n(refusal.height)})};
}

std::optional<Message> refusal_message(CommandRefusal refusal) {
  switch (refusal) {
    case CommandRefusal::no_archive:
      return Message{MessageKind::warning, std::string(texts::ATTENTION),
                     std::string(texts::OPEN_A_FILE_FIRST)};
    case CommandRefusal::no_selection:
      return Message{MessageKind::warning, std::string(texts::ATTENTION),
                     std::string(texts::SELECT_A_TEXTURE)};
    // These refusals have no message; the caller gets nothing back and has no box to show.
    case CommandRefusal::no_textures:
    case CommandRefusal::stale_swatch:
    case CommandRefusal::no_such_texture:
    case CommandRefusal::no_such_slot:
    case CommandRefusal::no_step:
      break;
  }
  return std::nullopt;
}

// Picks the overload for whichever type the variant holds. Each held type needs an overload of its
// own: the exact match wins over a conversion back to Refused, which would call this function
// again.
std::optional<Message> refusal_message(const Refused& refusal) {
  return std::visit([](const auto& r) { return refusal_message(r); }, refusal);
}

Message open_failed_message(const std::string& why) {
  return Message{MessageKind::error, std::string(texts::OPEN_ERROR), why};
}

// Gives at most one message, either that the file is no archive or one box with all its damage; a
// whole archive gives an empty list.
std::vector<Message> opened_messages(const Document& doc) {
  std::vector<Message> said;
  // Both tests must fail for a file to be turned away: one without the magic in which textures
  // were found is still treated as an archive.
  if (!is_particle_archive(doc.bytes()) && doc.records().empty()) {
    said.push_back(not_an_archive_message(Front::window, utf8_text(utf8_path(doc.path()).filename())));
    return said;
  }
  // Blocks found without the archive's magic still have a header count, as the command line says.
  const auto damage = damage_notes(doc, location_text(doc));
  if (damage.empty()) return said;
  std::string text;
  // One line for each note, with a break between notes but none before the first or after the
  // last.
  for (const std::string& line : damage) text += (text.empty() ? "" : "\n") + line;
  said.push_back(Message{MessageKind::warning, std::string(texts::ATTENTION), text});
  return said;
}

// At the command line the title is empty, as for the other errors worded for it here.
Message not_an_archive_message(Front front, const std::string& name) {
  if (front == Front::command_line)
    return Message{MessageKind::error, "", texts::fill(LINE_NOT_AN_ARCHIVE, {name})};
  return Message{MessageKind::warning, std::string(texts::ATTENTION),
                 texts::fill(texts::NOT_AN_ARCHIVE, {name})};
}

Message ready_message(const OpenResult& opened) {
  return information(texts::READY, texts::fill(texts::TEXTURES_LOADED, {num(opened.textures_loaded)}));
}

// The command line gets the bare path. The window gets a sentence by file kind, where anything
// that is neither a ROM image nor a NARC takes the SPA wording.
Message saved_message(Front front, const SaveResult& saved) {
  if (front == Front::command_line) return information(texts::SAVED, saved.path);
  const auto pattern = saved.kind == FileKind::rom_image ? texts::ROM_SAVED
                       : saved.kind == FileKind::narc    ? texts::NARC_SAVED
                                                         : texts::SPA_SAVED;
  return information(texts::SAVED, texts::fill(pattern, {saved.path}));
}

// Passes on the failure text of the result as it is; the front decides the title alone.
Message save_failed_message(Front front, const Ending& result) {
  return Message{MessageKind::error, front == Front::window ? std::string(texts::SAVE_ERROR) : std::string(),
                 result.failure};
}

// A file that changed on disk gets its own sentence with the path, worded for each front, in place
// of the result's failure text.
Message save_failed_message(Front front, const SaveResult& result) {
  // The cast selects the overload for Ending. Without it the call would resolve to this same
  // function and never end.
  if (!result.changed_on_disk) return save_failed_message(front, static_cast<const Ending&>(result));
  const auto pattern = front == Front::window ? texts::CHANGED_ON_DISK : texts::CHANGED_WHILE_READ;
  return Message{MessageKind::error, front == Front::window ? std::string(texts::SAVE_ERROR) : std::string(),
                 texts::fill(pattern, {result.path})};
}

// The command line names the texture and the path; the window says that it was saved and, for a
// texture that could be written as RGBA only, adds a line about it.
Message exported_png_message(Front front, const ExportResult& exported,
                             const std::vector<TextureRecord>& records) {
  const std::size_t idx = exported.texture.value_or(0);
  if (front == Front::command_line)
    return information(texts::EXPORTED, texts::fill(LINE_TEXTURE_EXPORTED, {num(idx), exported.path}));
  std::string text(texts::SAVED_AS_PNG);
  // The extra line needs the record itself, so an index outside the list leaves it out instead of
  // reading past the end.
  if (!exported.rgba_only.empty() && idx < records.size()) text += "\n" + rgba_only_text(idx, records[idx]);
  return information(texts::EXPORTED, text);
}

// The command line gets the number of files alone. The window also names the folder and lists the
// textures that were left out or written as RGBA, each list just when it has entries.
Message exported_all_message(Front front, const ExportResult& exported) {
  if (front == Front::command_line)
    return information(texts::EXPORTED, texts::fill(texts::TEXTURES_SAVED, {num(exported.files_written)}));
  std::string text = texts::fill(texts::TEXTURES_SAVED_IN, {num(exported.files_written), exported.path});
  const auto labels = [](const std::vector<std::size_t>& textures) {
    std::string list;
    for (const std::size_t idx : textures) list += (list.empty() ? "" : ", ") + texture_label(idx);
    return list;
  };
  if (!exported.skipped.empty()) text += texts::fill(texts::LEFT_OUT, {labels(exported.skipped)});
  if (!exported.rgba_only.empty()) text += texts::fill(texts::WRITTEN_AS_RGBA, {labels(exported.rgba_only)});
  return information(texts::EXPORTED, text);
}

Message export_failed_message(Front front, const Ending& result) {
  return Message{MessageKind::error,
                 front == Front::window ? std::string(texts::EXPORT_ERROR) : std::string(), result.failure};
}

Message import_unchanged_message(std::size_t texture) {
  return information(texts::IMPORTED, texts::fill(texts::IMPORT_UNCHANGED, {num(texture)}));
}

// An unchanged image returns at once, so none of the notes on quality or palette are added to it.
// Otherwise the first sentence depends on whether the original palette was kept, and the window's
// text takes the notes in as well.
Message imported_message(Front front, const ImportResult& r) {
  if (r.image_unchanged) return import_unchanged_message(r.texture);
  std::string text =
      texts::fill(r.original_palette ? texts::TEXTURE_UPDATED_NL : texts::TEXTURE_UPDATED, {num(r.texture)});
  const auto notes = import_notes(r);
  if (front == Front::window && !notes.empty()) {
    // The lines go after the first; a text that ended with a line break still does.
    const bool break_at_end = text.ends_with('\n');
    // Taken off here and put back after the notes; left in place, it would put an empty line
    // between the first sentence and the first note.
    if (break_at_end) text.pop_back();
    for (const std::string& note : notes) text += "\n" + note;
    if (break_at_end) text += "\n";
  }
  return information(texts::IMPORTED, text);
}

// Up to three sentences in a fixed order: quality, why an indexed PNG was imported by its colours,
// and how far the palette was reduced. Each appears if the import recorded it, so the list may be
// empty.
std::vector<std::string> import_notes(const ImportResult& r) {
  std::vector<std::string> notes;
  if (r.quality) notes.push_back(texts::fill(QUALITY, {quality_text(*r.quality)}));
  if (r.indexed_fallback) notes.push_back(indexed_fallback_text(*r.indexed_fallback));
  if (r.palette_reduction) notes.push_back(reduction_text(*r.palette_reduction));
  return notes;
}

Message import_failed_message(const Ending& result) {
  return Message{MessageKind::error, std::string(texts::ERROR), result.failure};
}

// The window's pattern takes a bare number, while the command line's has no noun and gets one from
// counted. The two fronts also differ in title.
Message palette_written_message(Front front, std::size_t colors, std::size_t texture,
                                const std::string& path) {
  if (front == Front::command_line)
    return information(texts::PALETTE,
                       texts::fill(LINE_PALETTE_WRITTEN, {counted(colors, "colour"), num(texture), path}));
  return information(texts::EXPORTED, texts::fill(texts::PALETTE_SAVED, {num(colors), num(texture), path}));
}

Message palette_file_failed_message(Front front, std::string_view file, std::string_view why) {
  return Message{MessageKind::error, front == Front::window ? std::string(texts::ERROR) : std::string(),
                 std::string(file) + ": " + std::string(why)};
}

// Tells a palette that was filled completely from one where the file had fewer colours than the
// texture has slots.
Message palette_set_message(Front front, const PaletteResult& r, std::string_view file) {
  const std::string idx = num(r.texture);
  const std::string f(file);
  const bool whole = r.colors == r.palette_slots;
  if (front == Front::window) {
    const std::string changed = num(r.slots_changed());
    return information(texts::PALETTE,
                       whole ? texts::fill(texts::PALETTE_SET, {idx, num(r.colors), f, changed})
                             : texts::fill(texts::PALETTE_SET_PART,
                                           {idx, first_slots(r.colors), num(r.palette_slots), f, changed}));
  }
  const std::string changed = counted(r.slots_changed(), "slot");
  const std::string set = counted(r.colors, "colour");
  // With 4 colours for 16 slots, the short form names slots 0 to 3 as set and 4 to 15 as kept. It
  // relies on at least one colour and fewer colours than slots; otherwise r.colors - 1 would wrap
  // or the second range would run backwards.
  return information(texts::PALETTE,
                     whole ? texts::fill(LINE_PALETTE_SET, {idx, set, f, changed})
                           : texts::fill(LINE_PALETTE_SET_SHORT,
                                         {idx, set, f, slot_range(0, r.colors - 1), num(r.palette_slots),
                                          slot_range(r.colors, r.palette_slots - 1), changed}));
}

// The two fronts choose their wording by different counts: the window by the colours copied, the
// command line by the slots the other texture offered.
Message palette_copied_message(Front front, const PaletteResult& r, std::size_t from) {
  const std::string idx = num(r.texture);
  if (front == Front::window) {
    const std::string changed = num(r.slots_changed());
    return information(
        texts::PALETTE,
        r.colors == r.palette_slots
            ? texts::fill(texts::PALETTE_COPIED, {idx, num(r.colors), num(from), changed})
            : texts::fill(texts::PALETTE_COPIED_PART,
                          {idx, first_slots(r.colors), num(r.palette_slots), num(from), changed}));
  }
  const std::string changed = counted(r.slots_changed(), "slot");
  // If 32 slots are offered to a texture of 16 and 16 colours are copied, the window's test finds
  // the palette whole, while this one takes the partial line: slots 0 to 15 of 16, copied from the
  // 32 slots of the other texture.
  return information(
      texts::PALETTE,
      r.offered == r.palette_slots
          ? texts::fill(LINE_PALETTE_COPIED, {idx, counted(r.colors, "colour"), num(from), changed})
          : texts::fill(LINE_PALETTE_COPIED_PART, {idx, slot_range(0, r.colors - 1), num(r.palette_slots),
                                                   counted(r.offered, "slot"), num(from), changed}));
}

// Both fronts get the same four facts in the same order; the command line's carry their nouns, as
// its pattern has none for them.
Message too_many_colours_message(Front front, std::string_view file, std::size_t colors, std::size_t texture,
                                 std::size_t slots) {
  const std::string f(file);
  if (front == Front::window) {
    return Message{MessageKind::error, std::string(texts::ERROR),
                   texts::fill(texts::TOO_MANY_COLOURS, {f, num(colors), num(texture), num(slots)})};
  }
  return Message{MessageKind::error, "",
                 texts::fill(LINE_TOO_MANY_COLOURS,
                             {f, counted(colors, "colour"), num(texture), counted(slots, "palette slot")})};
}

}  // namespace quibor
