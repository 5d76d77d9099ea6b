/*
 * Answers the editor's dialogs without asking anyone: choosers hand out an answer stored
 * beforehand, and messages become console lines.
 */
#include "cli/cli_dialogs.h"

#include <utility>

namespace quibor::cli {

namespace {

template <class T>
std::optional<T> take(std::optional<T>& answer) {
  auto taken = std::move(answer);
  // Moving from an optional leaves it holding a moved-from value, so the reset is what makes a
  // second dialog of the kind come back empty.
  answer.reset();
  return taken;
}

}  // namespace

std::optional<std::string> CliDialogs::open_file(const OpenFileRequest&) {
  return take(open_answer);
}

std::optional<std::string> CliDialogs::save_file(const SaveFileRequest&) {
  return take(save_answer);
}

std::optional<std::string> CliDialogs::choose_folder() {
  return take(folder_answer);
}

std::optional<ChosenColor> CliDialogs::choose_color(RgbTriple) {
  return take(color_answer);
}

DiscardAnswer CliDialogs::ask_discard(const std::string&, const std::string&) {
  return DiscardAnswer::discard;
}

std::optional<std::size_t> CliDialogs::choose_member(const MemberChoiceRequest&) {
  return take(member_answer);
}

void CliDialogs::message(MessageKind kind, const std::string& title, const std::string& text) {
  // Quiet is tested first, so it drops information even while information is set to be shown;
  // errors pass both tests.
  if (quiet_ && kind != MessageKind::error) return;
  if (!information_shown_ && kind == MessageKind::information) return;
  std::string body = text;
  while (!body.empty() && body.back() == '\n') body.pop_back();
  const std::string line = prefix_ + title + ": " + body;
  if (kind == MessageKind::information) {
    console_.out_line(line);
  } else {
    console_.err_line(line);
  }
}

}  // namespace quibor::cli
