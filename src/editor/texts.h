/*
 * Holds the wording shown to people as compile-time string views, with two helpers that turn them
 * into strings. A text with "{}" in it is a pattern, to be passed to fill with one argument for
 * each mark, in the order the marks stand. That order is the contract with the callers: the
 * arguments are all string views, so the compiler cannot tell a file name from a number. Moving,
 * adding or dropping a mark therefore means changing the callers as well.
 */
#pragma once
// The program's own texts, in one place.
#include <initializer_list>
#include <string>
#include <string_view>

#include "archive/location.h"

namespace quibor::texts {

inline constexpr std::string_view APP_TITLE = "Quibor Spa Editor";

inline constexpr std::string_view OPEN_TITLE = "Select a .spa file";
inline constexpr std::string_view SPA_FILTER_LABEL = "SPA files";
inline constexpr std::string_view OPEN_ERROR = "Open error";
inline constexpr std::string_view READY = "Ready";
// Arguments to fill are text, so a count has to be turned into a string first: "4" gives "4
// textures loaded".
inline constexpr std::string_view TEXTURES_LOADED = "{} textures loaded";
inline constexpr std::string_view NARC_FILTER_LABEL = "NARC files";
inline constexpr std::string_view NARC_PATTERN = "*.narc";
inline constexpr std::string_view ALL_SUPPORTED_LABEL = "All supported";
inline constexpr std::string_view ALL_FILES_LABEL = "All files";
inline constexpr std::string_view MEMBER_CHOOSER_TITLE = "Select a particle archive";
// The mark needs a phrase that brings its own noun, because the sentence runs straight on from
// "holds"; the first mark of NO_SUCH_MEMBER is of the same sort, its second a bare number.
inline constexpr std::string_view NARC_WITHOUT_PARTICLES =
    "The NARC holds {}, and none is a particle archive.";
inline constexpr std::string_view NO_SUCH_MEMBER = "The NARC has {}; there is no member {}.";
inline constexpr std::string_view NOT_A_PARTICLE_ARCHIVE = "Member {} of the NARC is not a particle archive.";
inline constexpr std::string_view ROM_FILTER_LABEL = "DS ROM images";
inline constexpr std::string_view ROM_PATTERN = "*.nds";
inline constexpr std::string_view ROM_WITHOUT_PARTICLES = "The ROM image holds no particle archive.";
inline constexpr std::string_view ROM_FILE_NOT_PARTICLE_ARCHIVE =
    "{} in the ROM image is not a particle archive.";
// Both marks belong to one name, but fill uses up an argument at each mark, so the name has to be
// passed twice. The "#N" is plain text and stays as written.
inline constexpr std::string_view ROM_NARC_NEEDS_MEMBER =
    "{} in the ROM image is a NARC: name one of its particle archives as {}#N.";

inline constexpr std::string_view ATTENTION = "Attention";
inline constexpr std::string_view OPEN_A_FILE_FIRST = "Open a file first";
inline constexpr std::string_view SELECT_A_TEXTURE = "Select a texture";
inline constexpr std::string_view SAVED = "Saved";
// The line break gives a long path a line to itself. NARC_SAVED and ROM_SAVED have the same shape,
// so the same single argument fits whichever of the three is chosen.
inline constexpr std::string_view SPA_SAVED = ".spa saved:\n{}";
inline constexpr std::string_view SAVE_DEFAULT_EXTENSION = ".spa";
inline constexpr std::string_view SAVE_INITIAL_NAME = "edited.spa";
inline constexpr std::string_view UNSAVED_CHANGES = "Unsaved changes";
inline constexpr std::string_view DISCARD_CHANGES = "The changes to {} have not been saved.";
// Beside the buttons Save, Discard and Cancel.
inline constexpr std::string_view SAVE_CHANGES_QUESTION = "Do you want to save your changes?";
inline constexpr std::string_view NARC_SAVED = ".narc saved:\n{}";
inline constexpr std::string_view NARC_DEFAULT_EXTENSION = ".narc";
inline constexpr std::string_view NARC_INITIAL_NAME = "edited.narc";
inline constexpr std::string_view ROM_SAVED = ".nds saved:\n{}";
// Comes from the archive code's constant, while ROM_PATTERN and ROM_INITIAL_NAME spell the
// extension out, so a change there does not reach them.
inline constexpr std::string_view ROM_DEFAULT_EXTENSION = ROM_EXTENSION;
inline constexpr std::string_view ROM_INITIAL_NAME = "edited.nds";

inline constexpr std::string_view COMP4X4 = "COMP4x4";
inline constexpr std::string_view COMPRESSED_FORMAT = "Compressed format -> use NitroPaint.";
inline constexpr std::string_view COMP4X4_IMPORT_REFUSED =
    "Importing into a 4x4-compressed texture is not supported; nothing was changed.";
inline constexpr std::string_view SIZE_ERROR = "Size error";
inline constexpr std::string_view PNG_MUST_BE = "The PNG must be exactly {}x{}";

inline constexpr std::string_view PNG_FILTER_LABEL = "PNG";
inline constexpr std::string_view PNG_PATTERN = "*.png";
inline constexpr std::string_view EXPORTED = "Exported";
inline constexpr std::string_view SAVED_AS_PNG = "Saved as a PNG.";
inline constexpr std::string_view TEXTURES_SAVED = "{} textures saved";
inline constexpr std::string_view TEXTURES_SAVED_IN = "{} textures saved in:\n{}";
// Begins with an empty line so that it can be added below a text that does not end in a line
// break; WRITTEN_AS_RGBA is built the same way.
inline constexpr std::string_view LEFT_OUT = "\n\nLeft out: {}.";
inline constexpr std::string_view INDEXED_PNG_FILTER_LABEL = "Indexed PNG, keeps the palette";
inline constexpr std::string_view NO_PALETTE_AS_RGBA =
    "Texture {} is {} and has no palette: written as RGBA.";
inline constexpr std::string_view WRITTEN_AS_RGBA = "\n\nWritten as RGBA (no palette): {}.";

inline constexpr std::string_view IMPORTED = "Imported";
inline constexpr std::string_view TEXTURE_UPDATED = "Texture {} updated.";
// Ends in a line break so that more lines can be added directly after it; TEXTURE_UPDATED is the
// same sentence for use alone.
inline constexpr std::string_view TEXTURE_UPDATED_NL = "Texture {} updated.\n";
// An import whose image the texture already shows, or that encodes to the bytes already there.
inline constexpr std::string_view IMPORT_UNCHANGED =
    "Unchanged: texture {} already shows this image; skipped";
inline constexpr std::string_view ERROR = "Error";
// Entries come before slots: "20" and "16" give "has 20 entries for 16 slots".
inline constexpr std::string_view INDEXED_BY_COLOURS =
    "The PNG's palette has {} entries for {} slots: imported by its colours.";
inline constexpr std::string_view ENTRY_ZERO_BY_COLOURS =
    "The PNG's pixels of entry 0 would be drawn clear: imported by its colours.";
inline constexpr std::string_view NO_VALID_PALETTE = "The texture has no valid palette.";
inline constexpr std::string_view NO_TEXEL_LAYOUT =
    "This texture format has no texels to import into; nothing was changed.";

// The names of the undo steps, as the window shows them after "Undo " and "Redo ".
inline constexpr std::string_view STEP_COLOUR_EDIT = "Colour edit";
inline constexpr std::string_view STEP_SET_PALETTE = "Set palette";
inline constexpr std::string_view STEP_COPY_PALETTE = "Copy palette";
inline constexpr std::string_view STEP_RECOLOUR = "Recolour";
inline constexpr std::string_view STEP_IMPORT_PNG = "Import PNG";
inline constexpr std::string_view STEP_IMPORT_ORIGINAL = "Import (Original Palette)";
inline constexpr std::string_view STEP_IMPORT_ALL = "Import all";

// The window's palette tools and drops.
inline constexpr std::string_view PALETTE_FILES_LABEL = "Palette files";
inline constexpr std::string_view HEX_PALETTE_LABEL = "Hex colours";
inline constexpr std::string_view GPL_PALETTE_LABEL = "GIMP palette";
inline constexpr std::string_view PAL_PALETTE_LABEL = "JASC-PAL palette";
inline constexpr std::string_view ACT_PALETTE_LABEL = "Adobe colour table";
// The count comes first here and the texture second, the reverse of PALETTE_SET, so the argument
// lists of the two cannot be swapped.
inline constexpr std::string_view PALETTE_SAVED = "{} colours of texture {} saved:\n{}";
inline constexpr std::string_view PALETTE = "Palette";
// The colours set and the slots changed are separate numbers: PaletteResult counts a slot as
// changed when its bytes were written, summed over each texture affected.
inline constexpr std::string_view PALETTE_SET = "Texture {}: {} colours set from {} ({} slots changed).";
// Five marks, in order: the texture, the slots set, how many it has, the source, and the slots
// changed.
inline constexpr std::string_view PALETTE_SET_PART =
    "Texture {}: slots {} of its {} set from {}; the others keep theirs ({} slots changed).";
inline constexpr std::string_view TOO_MANY_COLOURS =
    "{} holds {} colours but texture {} has {} palette slots; nothing was changed.";
// The receiving texture comes first and the donor third: "3", "16", "5", "12" give "Texture 3: 16
// colours copied from texture 5 (12 slots changed)."
inline constexpr std::string_view PALETTE_COPIED =
    "Texture {}: {} colours copied from texture {} ({} slots changed).";
inline constexpr std::string_view PALETTE_COPIED_PART =
    "Texture {}: slots {} of its {} copied from texture {} ({} slots changed).";
inline constexpr std::string_view COPY_PALETTE_TITLE = "Copy palette from";
inline constexpr std::string_view COPY_PALETTE_LABEL = "The texture whose colours texture {} takes:";
inline constexpr std::string_view NO_OTHER_PALETTE = "No other texture of the archive has a palette.";
inline constexpr std::string_view IMPORT_QUESTION_TITLE = "Import PNG";
inline constexpr std::string_view IMPORT_QUESTION =
    "Import {} into texture {} with a new palette taken from the image, or with the texture's original "
    "palette?";
inline constexpr std::string_view NOT_AN_ARCHIVE = "{} holds no texture block; is it a .spa archive?";
// The second mark stands after the full stop and has none behind it, so it takes a whole sentence
// with its own punctuation.
inline constexpr std::string_view DAMAGED_NARC = "{} is a damaged NARC. {}";

inline constexpr std::string_view SAVE_ERROR = "Save error";
// The two literals are joined as they stand, so the space before the closing quote has to stay or
// two words would run together.
inline constexpr std::string_view CHANGED_ON_DISK =
    "{} was changed by another program since it was opened; nothing was written. Save it under another "
    "name, or open it again.";
// Differs from CHANGED_ON_DISK in its advice: running the command again, not saving under another
// name or opening the file again.
inline constexpr std::string_view CHANGED_WHILE_READ =
    "{} was changed by another program while it was read; nothing was written. Run the command again.";
inline constexpr std::string_view EXPORT_ERROR = "Export error";

// A text as a string, where a call takes one.
inline std::string str(std::string_view v) {
  // The conversion has to be written out, since a string_view does not turn into a std::string by
  // itself; the result is a copy of its own.
  return std::string(v);
}

// pattern with each "{}" replaced by the next argument, in order.
inline std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  // Only the pattern is searched for marks, never the text put in, so a file name that itself
  // contains "{}" comes out unchanged.
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The length test keeps a "{" at the very end from looking past the pattern. Once the
    // arguments run out, further marks are copied as they are; arguments beyond the last mark are
    // ignored.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && arg != args.end()) {
      out += *arg++;
      // Steps over the "}" here, and the loop's own step then moves on to the character behind the
      // mark.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace quibor::texts
