#pragma once
// The editor's dialogs answered from the command line: each chooser returns the answer set
// before the command ran (once), and each box is printed as "Title: text".
#include <optional>
#include <string>

#include "cli/console.h"
#include "editor/dialogs.h"

namespace quibor::cli {

class CliDialogs : public Dialogs {
 public:
  explicit CliDialogs(Console& console) : console_(console) {}

  // The answers of the next dialogs; each is used once, a second dialog of the kind is cancelled.
  std::optional<std::string> open_answer;
  std::optional<std::string> save_answer;
  std::optional<std::string> folder_answer;
  std::optional<ChosenColor> color_answer;
  std::optional<std::size_t> member_answer;  // a row of the chooser, not a member's index

  std::optional<std::string> open_file(const OpenFileRequest& request) override;
  std::optional<std::string> save_file(const SaveFileRequest& request) override;
  std::optional<std::string> choose_folder() override;
  std::optional<ChosenColor> choose_color(RgbTriple preset) override;
  std::optional<std::size_t> choose_member(const MemberChoiceRequest& request) override;
  // Information on standard output, warnings and errors on standard error, the text's trailing
  // line breaks dropped. While quiet, only errors are printed.
  void message(MessageKind kind, const std::string& title, const std::string& text) override;
  // Never asked by the commands the tool runs; a batch has no one to ask, so it discards.
  DiscardAnswer ask_discard(const std::string& title, const std::string& text) override;

  // Quiet drops information and warning boxes: the ones Open and a selection refresh show about
  // textures the command does not act on.
  void set_quiet(bool quiet) { quiet_ = quiet; }
  // While false, information boxes are not printed: the command prints its own closing line.
  void set_information_shown(bool shown) { information_shown_ = shown; }
  // Put before every printed box ("a.spa: "); empty for none.
  void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }

 private:
  Console& console_;
  bool quiet_ = false;
  bool information_shown_ = true;
  std::string prefix_;
};

}  // namespace quibor::cli
