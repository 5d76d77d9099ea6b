#pragma once
// A headless editor over scripted dialogs, a recording view and a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "editor/editor.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/image_helpers.h"
#include "support/narc_builder.h"
#include "support/temp_folder.h"

namespace quibor {

// Failures name the result by its parts rather than as raw bytes.
inline void PrintTo(const CommandResult& r, std::ostream* os) {
  static const char* const STATUS[] = {"done", "cancelled", "refused", "failed"};
  *os << STATUS[static_cast<int>(r.status)];
  if (r.refusal) {
    if (const auto* t = std::get_if<Refusal>(&*r.refusal)) *os << " kind " << static_cast<int>(t->kind);
    if (const auto* c = std::get_if<CommandRefusal>(&*r.refusal))
      *os << " command kind " << static_cast<int>(*c);
  }
  if (!r.failure.empty()) *os << " \"" << r.failure << '"';
  if (r.texture) *os << " texture " << *r.texture;
  if (r.textures_loaded) *os << " loaded " << r.textures_loaded;
  if (r.files_written) *os << " written " << r.files_written;
  if (r.slots_changed) *os << " slots " << r.slots_changed;
  if (!r.notices.empty()) *os << " notices " << r.notices.size();
  if (!r.step.empty()) *os << " step \"" << r.step << '"';
  *os << (r.archive_changed ? " changed" : "") << (r.image_unchanged ? " same image" : "");
  for (const std::size_t t : r.textures_changed) *os << " t" << t;
}

}  // namespace quibor

namespace quibor::testing {

// The kind of a result refused for its texture; nothing for any other.
inline std::optional<RefusalKind> refusal_of(const Ending& r) {
  if (r.status != CommandStatus::refused || !r.refusal) return std::nullopt;
  const auto* t = std::get_if<Refusal>(&*r.refusal);
  return t ? std::optional<RefusalKind>(t->kind) : std::nullopt;
}

// The kind of a result the editor refused for its own reason; nothing for any other.
inline std::optional<CommandRefusal> command_refusal_of(const Ending& r) {
  if (r.status != CommandStatus::refused || !r.refusal) return std::nullopt;
  const auto* c = std::get_if<CommandRefusal>(&*r.refusal);
  return c ? std::optional<CommandRefusal>(*c) : std::nullopt;
}

// A particle archive of `textures` 8x8 PLTT16 textures whose palettes begin with `first_colour`:
// the member that NARC and ROM tests open and edit.
inline Bytes particle_archive(std::uint16_t first_color, std::size_t textures = 1) {
  ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i)
    builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x10),
                  words({first_color, 0x03E0}));
  return as_particle_archive(builder.build());
}

inline const CommandResult DONE = CommandResult::done();

// A done open of an archive of `n` textures.
inline OpenResult loaded(std::size_t n) {
  OpenResult r;
  r.textures_loaded = n;
  return r;
}
inline const CommandResult CANCELLED = CommandResult::cancel();

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder per test, so two builds testing at once never share one.
    dir_ = make_temp_folder("quibor-editor");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return utf8_text(dir_ / utf8_path(name)); }

  std::string write(const std::string& name, const Bytes& bytes) {
    write_whole_file(path(name), bytes);
    return path(name);
  }

  // Opens `bytes` as an archive through File > Open (discarding unsaved changes when asked),
  // and forgets the boxes it showed.
  void open(const Bytes& bytes, const std::string& name = "a.spa") {
    if (doc().unsaved()) dialogs.discard_answers.push_back(DiscardAnswer::discard);
    dialogs.open_answers.push_back(write(name, bytes));
    editor.open_file();
    dialogs.boxes.clear();
  }

  const Document& doc() const { return editor.document(); }

  ScriptedDialogs dialogs;
  FakeView view;
  Editor editor{dialogs, view};
  std::filesystem::path dir_;
};

inline Box info(const std::string& title, const std::string& text) {
  return {MessageKind::information, title, text};
}
inline Box warning(const std::string& title, const std::string& text) {
  return {MessageKind::warning, title, text};
}
inline Box error(const std::string& title, const std::string& text) {
  return {MessageKind::error, title, text};
}

inline const Box COMP4X4_WARNING = warning("COMP4x4", "Compressed format -> use NitroPaint.");
inline const Box SELECT_A_TEXTURE = warning("Attention", "Select a texture");

}  // namespace quibor::testing
