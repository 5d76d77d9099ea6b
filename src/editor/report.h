#pragma once
// The texts both front ends show for what a command met and did: the window as a box, the command
// line as its "Title: text" line (the page as the window does). Each is
// made here once, from the operation's result, never from another text. Where the window's words
// and the command line's differ, the function gives each its own (`Front`), from the same facts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "codec/outcome.h"
#include "editor/results.h"

namespace quibor {

class Document;

enum class MessageKind { information, warning, error };

// A box to show: its kind, title and text. The command line shows an error without a title as
// its own ("quibor-spa: text").
struct Message {
  MessageKind kind = MessageKind::information;
  std::string title;
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};

// The box that tells a person about a refusal, or nothing for the refusals the window passes
// over in silence (no textures, a stale swatch, nothing to undo).
std::optional<Message> refusal_message(const Refusal& refusal);
std::optional<Message> refusal_message(CommandRefusal refusal);
std::optional<Message> refusal_message(const Refused& refusal);

// Which front end shows a text, where their words differ: the window (and the page), or the
// command line.
enum class Front { window, command_line };

// A texture's refusal of the PNG `png`: a wrong size names both sizes on the command line
// ("the PNG is 32x32, texture 3 is 64x64"), the size the PNG must have in the window.
std::optional<Message> import_refused_message(Front front, std::size_t texture, const Refusal& refusal,
                                              ByteView png);

// An open that failed: "Open error" with its sentence.
Message open_failed_message(const std::string& why);
// After an open, in the window and the page, before "Ready": a file that holds no texture block
// ("is it a .spa archive?"), or the archive's damage (damage_notes) in one box.
std::vector<Message> opened_messages(const Document& doc);
// A file that holds no texture block and does not begin like an archive, named `name`.
Message not_an_archive_message(Front front, const std::string& name);
// After an open, in the window and the page: "Ready", "4 textures loaded".
Message ready_message(const OpenResult& opened);
// A save done: "Saved" with the file (the window says what kind of file it is).
Message saved_message(Front front, const SaveResult& saved);
// A save that failed: the writer's sentence ("Save error" in the window).
Message save_failed_message(Front front, const Ending& result);
// The same for a save, which may have been refused because another program changed the file.
Message save_failed_message(Front front, const SaveResult& result);

// Export PNG and export: "Exported", the file written; the window's box adds the line about a
// texture written as RGBA (the command line says it on a line of its own). `records` are the
// open archive's.
Message exported_png_message(Front front, const ExportResult& exported,
                             const std::vector<TextureRecord>& records);
// Export all PNGs and export-all of one archive: "Exported", the number of files; the window's
// box adds the folder, the textures left out and those written as RGBA.
Message exported_all_message(Front front, const ExportResult& exported);
// An export that failed: the writer's sentence ("Export error" in the window).
Message export_failed_message(Front front, const Ending& result);

// An import done: "Imported", "Texture 3 updated." or that it changed nothing. The window's box
// holds the notes below the first line; the command line prints them on lines of their own.
Message imported_message(Front front, const ImportResult& imported);
// An import that the texture already showed: "Imported", "Unchanged: texture 3 already shows this
// image; skipped" (import-all says it of a PNG it passed over without importing, too).
Message import_unchanged_message(std::size_t texture);
// The lines after it: "Quality: exact", why an indexed PNG went by its colours, the palette limit.
std::vector<std::string> import_notes(const ImportResult& imported);
// An import that failed: "Error", its sentence.
Message import_failed_message(const Ending& result);

// Export palette and palette -o: `colors` colours of texture `texture` written to `path`.
Message palette_written_message(Front front, std::size_t colors, std::size_t texture,
                                const std::string& path);
// A palette file that does not read: `file` (named as the front end names it) and why.
Message palette_file_failed_message(Front front, std::string_view file, std::string_view why);

// set-palette and Load palette: what was set from `file`, named as the front end names it (the
// window by its name, the command line as typed). "Palette".
Message palette_set_message(Front front, const PaletteResult& result, std::string_view file);
// copy-palette and Copy palette from: what texture `from` gave. "Palette".
Message palette_copied_message(Front front, const PaletteResult& result, std::size_t from);
// A palette file of more colours than texture `texture` has slots; nothing was changed.
Message too_many_colours_message(Front front, std::string_view file, std::size_t colors, std::size_t texture,
                                 std::size_t slots);

}  // namespace quibor
