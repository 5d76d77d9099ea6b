/*
 * Writes lines and raw bytes to two C streams and keeps a progress bar below the lines. bar_ holds
 * the text of the current bar and bar_drawn_ tells whether it is on screen now. write_line relies
 * on both: it erases the bar, writes, then draws it again while bar_ is not empty.
 */
#include "cli/console.h"

#include <unistd.h>

#include <algorithm>

namespace quibor::cli {

namespace {

constexpr std::string_view BINARY_ON_TERMINAL =
    "quibor-spa: standard output is a terminal; not writing binary data to it (redirect it to a file, "
    "> out.png, or into a program, | display -)";

constexpr std::size_t BAR_WIDTH = 30;
constexpr std::size_t LABEL_WIDTH = 40;
constexpr std::string_view ERASE_LINE = "\r\033[K";

}  // namespace

Console::Console(std::FILE* out, std::FILE* err, bool show_progress)
    : out_(out), err_(err), out_is_terminal_(is_terminal(out)), show_progress_(show_progress) {}

void Console::out_line(std::string_view text) {
  write_line(out_, text);
}

void Console::out_bytes(ByteView bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  std::fflush(out_);
}

bool Console::out_binary(ByteView bytes) {
  if (out_is_terminal_) {
    err_line(BINARY_ON_TERMINAL);
    return false;
  }
  out_bytes(bytes);
  return true;
}

void Console::err_line(std::string_view text) {
  // Standard output first, so that both streams into one file keep the order of the lines.
  std::fflush(out_);
  write_line(err_, text);
}

void Console::write_line(std::FILE* stream, std::string_view text) {
  erase_bar();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  if (!bar_.empty()) {
    // Both streams may share the terminal: the line must land before the bar comes back.
    std::fflush(stream);
    draw_bar();
  }
}

void Console::progress(std::size_t done, std::size_t total, std::string_view label) {
  if (!show_progress_) return;
  // Multiplying first keeps the fraction: 5 of 20 gives 5 * 30 / 20 = 7 cells. The cap keeps
  // BAR_WIDTH - filled from wrapping when done exceeds total, and a total of 0 shows a full bar.
  const std::size_t filled = total == 0 ? BAR_WIDTH : std::min(BAR_WIDTH, done * BAR_WIDTH / total);
  // A label of 50 characters is cut from position 13, so its last 37 and the three dots fill
  // LABEL_WIDTH exactly.
  bar_ = "[" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.') + "] " + std::to_string(done) +
         "/" + std::to_string(total) + " ";
  // Keep the end of a long path: it holds the name that tells archives apart.
  bar_ +=
      label.size() > LABEL_WIDTH ? "..." + std::string(label.substr(label.size() - LABEL_WIDTH + 3)) : label;
  // Lines written before the first bar may still be buffered, as write_line flushes only while
  // bar_ has text.
  std::fflush(out_);
  erase_bar();
  draw_bar();
}

void Console::end_progress() {
  erase_bar();
  // Clearing the text stops write_line from drawing the bar again; a second call does nothing.
  bar_.clear();
}

void Console::flush() {
  std::fflush(out_);
  std::fflush(err_);
}

bool Console::output_failed() {
  // The flush reports a failure now, ferror one from an earlier write.
  return std::fflush(out_) != 0 || std::ferror(out_) != 0;
}

void Console::erase_bar() {
  // With progress disabled no bar is ever drawn, so no escape sequence reaches err_.
  if (!bar_drawn_) return;
  std::fwrite(ERASE_LINE.data(), 1, ERASE_LINE.size(), err_);
  std::fflush(err_);
  bar_drawn_ = false;
}

void Console::draw_bar() {
  if (bar_.empty()) return;
  std::fputc('\r', err_);
  std::fwrite(bar_.data(), 1, bar_.size(), err_);
  std::fflush(err_);
  bar_drawn_ = true;
}

bool is_terminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

}  // namespace quibor::cli
