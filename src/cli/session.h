#pragma once
// One run of the editor without a window: the archive a command works on, opened through the
// editor, with the dialogs answered from the command line.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/archive_operand.h"
#include "cli/cli_dialogs.h"
#include "cli/cli_view.h"
#include "cli/console.h"
#include "editor/editor.h"

namespace quibor::cli {

inline constexpr std::string_view PROGRAM = "quibor-spa";

inline std::string str(std::string_view v) {
  return std::string(v);
}
inline std::string num(std::uint64_t v) {
  return std::to_string(v);
}

class Session {
 public:
  explicit Session(Console& console) : dialogs(console), editor(dialogs, view), console_(console) {}

  // Opens `path` through the editor, its Ready box kept quiet and no texture decoded (a command
  // decodes only the textures it acts on). False after the "Open error" box; `opened` keeps the
  // editor's result. Warns about a file that holds no texture block and does not begin like a
  // particle archive.
  // `path` may name member N of a NARC as FILE#N; a NARC named whole is refused with a hint.
  bool open(const std::string& path);
  // Opens member `member` of a NARC already read, quietly as open() does.
  bool open_member(const NarcOperand& narc, std::size_t member);

  // Selects row `index` as a user's click would; false, with a message, past the last texture.
  bool select(std::uint64_t index);

  // The selection refresh of a click, its boxes kept quiet (the command shows its own); its result.
  CommandResult refresh_quietly();

  // Saves to `path` and says "Saved". Throws Failure when the file cannot be written.
  bool save(const std::string& path);
  // The box of a refusal, if it has one.
  void show(const Refusal& refusal);

  // Put before every line about one file of a batch, boxes included ("a.spa: ").
  void set_prefix(std::string value);

  void say(std::string_view text) { console_.out_line(text); }
  void warn(std::string_view text) { console_.err_line("warning: " + std::string(text)); }
  void fail(std::string_view text) { console_.err_line(std::string(PROGRAM) + ": " + std::string(text)); }
  Console& console() { return console_; }

  std::string prefix;
  CliDialogs dialogs;
  CliView view;
  Editor editor;
  CommandResult opened;  // of the last open

 private:
  Console& console_;
};

}  // namespace quibor::cli
