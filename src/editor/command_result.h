#pragma once
// What a window command did, for the window: the Editor's commands return it, since MainWindow
// runs them all through one dispatcher and draws its status line from what they changed, and a
// window command may be cancelled. Each Document operation returns its own result (results.h);
// summary() gives the window's view of one.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/outcome.h"
#include "editor/results.h"
#include "exchange/texture_import.h"

namespace quibor {

struct CommandResult : Ends<CommandResult> {
  std::optional<std::size_t> texture;  // the texture acted on, when the command names one
  std::size_t textures_loaded = 0;     // open: the records found
  std::size_t files_written = 0;       // exports: the PNG files written
  std::size_t slots_changed = 0;       // palette changes: the slots whose bytes changed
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

  friend bool operator==(const CommandResult&, const CommandResult&) = default;

  static CommandResult done() { return {}; }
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
};

// What the window's status line reads of a palette change or a recolour: its ending, the texture
// it was asked for, and the textures and slots it changed.
inline CommandResult summary(const PaletteResult& r) {
  CommandResult done = CommandResult::ended(r).on(r.texture);
  if (r.archive_changed()) done = done.slots_set(r.slots_changed()).changed(r.textures_changed());
  return done;
}
inline CommandResult summary(const OpenResult& r) {
  return CommandResult::ended(r).loaded(r.textures_loaded);
}
inline CommandResult summary(const StepResult& r) {
  CommandResult done = CommandResult::ended(r);
  if (r.ok()) done = done.changed(r.textures_changed);
  done.step = r.step;
  return done;
}
inline CommandResult summary(const ExportResult& r) {
  CommandResult done = CommandResult::ended(r).written(r.files_written);
  done.texture = r.texture;
  done.skipped = r.skipped;
  done.rgba_only = r.rgba_only;
  return done;
}
inline CommandResult summary(const ImportResult& r) {
  CommandResult done = CommandResult::ended(r);
  if (r.ok()) done.texture = r.texture;
  if (r.archive_changed()) done = done.changed({r.texture});
  done.image_unchanged = r.ok() && r.image_unchanged;
  done.palette_reduction = r.palette_reduction;
  done.indexed_fallback = r.indexed_fallback;
  return done;
}
inline CommandResult summary(const RecolorResult& r) {
  CommandResult done = CommandResult::ended(r);
  if (r.archive_changed()) done = done.slots_set(r.slots_changed()).changed(r.textures_changed());
  return done;
}

}  // namespace quibor
