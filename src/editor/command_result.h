#pragma once
// What an operation or a window command did, for the code that called it. Callers (the window,
// the command-line tool) read this, never a message text.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/outcome.h"
#include "exchange/texture_import.h"

namespace quibor {

// The editor's own reasons to refuse a command, beside the codec's refusals of a texture.
enum class CommandRefusal {
  no_archive,    // nothing to save: no archive is open
  no_textures,   // the open archive holds no texture
  no_selection,  // no texture is selected
  stale_swatch,  // a swatch of an archive no longer open, of a row no longer selected, or past the last slot
  no_such_texture,  // a texture number past the archive's last texture
  no_such_slot,     // a slot past the texture's palette, or more colours than it has slots
  no_step,          // nothing to undo or to redo
};

// Why a command was refused: the codec's refusal of a texture, or the editor's own.
using Refused = std::variant<Refusal, CommandRefusal>;

enum class CommandStatus {
  done,       // ran to its end
  cancelled,  // a dialog was cancelled (window commands only); nothing changed
  refused,    // `refusal` says why; nothing changed
  failed,     // `failure` holds the sentence for a person; what it leaves is the command's to say
};

struct CommandResult {
  CommandStatus status = CommandStatus::done;
  std::optional<Refused> refusal;      // set when refused
  std::string failure;                 // set when failed: the error's own sentence
  std::optional<std::size_t> texture;  // the texture acted on, when the command names one
  // Refusals met on the way that did not stop the command, in order: the decoder's refusal of a
  // texture that an export skipped or that an import could not compare. The window shows a box
  // for each, before the command's own.
  std::vector<Refusal> notices;
  std::size_t textures_loaded = 0;  // open: the records found
  std::size_t files_written = 0;    // exports: the PNG files written
  std::size_t slots_changed = 0;    // palette changes: the slots whose bytes changed
  // export_all: the textures the decoder refused, one for each notice
  std::vector<std::size_t> skipped;
  bool archive_changed = false;  // the archive's bytes changed (and an undo step was recorded)
  bool image_unchanged = false;  // an import of an image equal to the texture: nothing written
  // The textures whose bytes the change (or its undo or redo) touched, in index order.
  std::vector<std::size_t> textures_changed;
  std::string step;  // undo and redo: the name of the step undone or redone
  // An import with a new palette whose image shows more colours than the palette holds.
  std::optional<PaletteReduction> palette_reduction;
  // An import of an indexed PNG whose own indices would lose a colour: why it went by colours.
  std::optional<IndexedFallback> indexed_fallback;
  // An indexed export: the textures written as RGBA all the same, having no palette.
  std::vector<std::size_t> rgba_only;

  bool ok() const { return status == CommandStatus::done; }
  friend bool operator==(const CommandResult&, const CommandResult&) = default;

  static CommandResult done() { return {}; }
  static CommandResult cancel() { return with_status(CommandStatus::cancelled); }
  static CommandResult refuse(const Refused& why) {
    CommandResult r = with_status(CommandStatus::refused);
    r.refusal = why;
    return r;
  }
  static CommandResult refuse(const Refusal& why) { return refuse(Refused(why)); }
  static CommandResult refuse(CommandRefusal why) { return refuse(Refused(why)); }
  static CommandResult fail(std::string why) {
    CommandResult r = with_status(CommandStatus::failed);
    r.failure = std::move(why);
    return r;
  }
  // Copies with one more thing said: CommandResult::done().on(idx).changed({idx}).
  CommandResult on(std::size_t idx) const {
    CommandResult r = *this;
    r.texture = idx;
    return r;
  }
  CommandResult loaded(std::size_t n) const {
    CommandResult r = *this;
    r.textures_loaded = n;
    return r;
  }
  CommandResult written(std::size_t n) const {
    CommandResult r = *this;
    r.files_written = n;
    return r;
  }
  CommandResult slots_set(std::size_t n) const {
    CommandResult r = *this;
    r.slots_changed = n;
    return r;
  }
  CommandResult changed(std::vector<std::size_t> textures) const {
    CommandResult r = *this;
    r.archive_changed = true;
    r.textures_changed = std::move(textures);
    return r;
  }
  CommandResult unchanged_image() const {
    CommandResult r = *this;
    r.image_unchanged = true;
    return r;
  }

 private:
  static CommandResult with_status(CommandStatus s) {
    CommandResult r;
    r.status = s;
    return r;
  }
};

}  // namespace quibor
