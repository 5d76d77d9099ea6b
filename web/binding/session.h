#pragma once
// The page's editor: one Document and what the page asks of it, with the window's texts. Every
// call gives back a plain JavaScript object; bad input comes back as boxes (kind, title, text)
// in `messages`, never as an exception. Files live in the module's memory file system only for
// the length of one call, under names the boxes can show (the page has no paths).
#include <emscripten/val.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/narc.h"
#include "archive/rom_image.h"
#include "editor/command_result.h"
#include "editor/document.h"
#include "editor/report.h"

namespace quibor::web {

using emscripten::val;

// [the reporter's box `m`].
val box(const Message& m);
// {messages: [the Open error box saying `why`]}.
val open_error(const std::string& why);
// {chooser: {title, label, rows}}: the member chooser's title, the file's name as its label.
val chooser(const std::string& label, const val& rows);

class Session {
 public:
  Session();

  // A file the user chose or dropped, by its name and bytes. A plain archive opens at once:
  // {opened: result of open}. A NARC or a ROM image gives {chooser: {title, label, rows}}, rows
  // of {line} or {operand, size, textures}; choose(row) opens one. A failure: {messages}.
  val read_file(const val& bytes, const std::string& name);
  // The same without a copy in JavaScript: reserve(size) gives a Uint8Array over the module's
  // own buffer, which the page fills as it reads the file; then read_reserved(name).
  val reserve(double size);
  val read_reserved(const std::string& name);
  // Opens row `row` of the last chooser; -1 drops the chooser (its Cancel).
  val choose(int row);

  // A ROM image's chooser from only the parts of the file its listing reads (the header, the
  // tables, the head of each file, the particle archives and NARCs whole), so that the chooser
  // of a large image shows before the whole file is read. list_begin(size, name) gives
  // {ranges: [[begin, end]]}; the page copies those bytes of the file into list_view() (a
  // Uint8Array of the file's size over the module's buffer) and calls list_next(), which gives
  // more ranges, or {chooser: {..., later: true}} as read_file does, or {messages}, or
  // {whole: true} for a file to read whole and give to read_file or read_reserved (anything but
  // a ROM image whose tables read). For the whole file, the page reads the ranges missing()
  // gives (all the listing did not read) into reserve_rest(), a Uint8Array of the file's size
  // holding what the listing read, and calls choose_reserved(row); choose(-1) drops it.
  val list_begin(double size, const std::string& name);
  val list_view();
  val list_next();
  val missing() const;
  val reserve_rest();
  val choose_reserved(int row);

  // The open archive: {open, name, kind ("spa", "narc", "nds"), unsaved, undo, redo (step
  // names or ""), rows, details}.
  val state() const;
  // The question asked before unsaved changes go: {title, text}.
  val discard_question() const;
  // The question asked when a PNG named `name` is dropped on row `texture`: {title, text}.
  val import_question(const std::string& name, int texture) const;

  // The texture's image: {width, height, rgba} or {messages} when the decoder refuses.
  val decode(int texture) const;
  // The texture's swatches: [{text ("#FF8400"), word}].
  val swatches(int texture) const;

  // A swatch edit, as the colour chooser stores it (the slot is written, bit 15 cleared).
  val set_slot_color(int texture, int slot, int r, int g, int b);
  // Import PNG and Import (Original Palette), dithered or not.
  val import_png(int texture, const val& bytes, const std::string& name, bool original, bool dither);
  // Export PNG: {name, bytes, messages}. Export all: {files: [{name, bytes}], name, messages}.
  // Indexed: each paletted texture as an indexed PNG with its palette and indices.
  val export_png(int texture, bool indexed) const;
  val export_all(bool indexed) const;

  // The right-click menu: a palette file in a format ("hex", "gpl", "pal", "act"); a palette file
  // read into the texture; the textures whose colours it may take ({title, label, rows, donors} or
  // {messages}); copy from one of them; the recolour's preview and the recolour itself.
  val export_palette(int texture, const std::string& format) const;
  val load_palette(int texture, const val& bytes, const std::string& name);
  val copy_palette_choices(int texture) const;
  val copy_palette(int texture, int from);
  val recolor_preview(int texture, double hue, double saturation, double lightness) const;
  val recolor(int texture, bool all, double hue, double saturation, double lightness);

  val undo();
  val redo();

  // Save: the bytes of the file Save writes (the whole NARC or ROM image for a member), then
  // saved() once the page has written them, which clears the unsaved state and gives the box.
  val saved_bytes() const;
  val saved(const std::string& name);
  // The box of a write the page could not make of `name`, for the browser's reason `why`.
  val write_failed(const std::string& name, const std::string& why) const;

 private:
  // What a chooser opens.
  // A NARC or ROM image read, waiting for the chooser's answer: the location of each row.
  struct Pending {
    std::shared_ptr<const Container> container;
    std::vector<Location> rows;
  };
  // A ROM image read in parts for its chooser.
  struct Parts {
    std::string name;
    std::unique_ptr<std::uint8_t[]> bytes;  // the file's size; only the ranges asked for are read
    std::size_t size = 0;
    std::vector<ByteRange> read;  // sorted, apart
    int stage = 0;
    std::optional<RomImage> rom;
    // The large NARCs by file id, each read from its tables once they are in (none where they
    // run on past what was read: that NARC is read whole).
    std::vector<std::pair<std::uint32_t, std::optional<Narc>>> narcs;
  };
  // The chooser shown from parts: the parts, and the rows' operands, checked against the whole
  // file's once it is read.
  struct Listed {
    Parts parts;
    std::vector<std::string> operands;
  };
  val read_bytes(Bytes data, const std::string& name);
  val opened(const OpenResult& result);
  val whole();
  val changed(const CommandResult& result, val messages) const;

  Document doc_;
  std::optional<Pending> pending_;
  std::optional<Parts> parts_;
  std::optional<Listed> listed_;
  Bytes reserved_;
};

}  // namespace quibor::web
