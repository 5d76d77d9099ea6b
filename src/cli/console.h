#pragma once
// Standard output and error of the command-line tool, with an optional progress bar on a
// terminal's standard error that other lines never tear.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/bytes.h"

namespace quibor::cli {

class Console {
 public:
  // Writes to `out` and `err`; the progress bar is drawn on `err` only when show_progress is true.
  Console(std::FILE* out, std::FILE* err, bool show_progress);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // One line (a line break is added) on standard output or standard error.
  void out_line(std::string_view text);
  void err_line(std::string_view text);

  // Bytes as they are on standard output: a file written to "-".
  void out_bytes(ByteView bytes);
  // The same for a binary file (a PNG, an archive, an ACT palette); false, with a line saying
  // how to redirect it and nothing written, when standard output is a terminal it would garble.
  bool out_binary(ByteView bytes);

  // Draws "[####......] done/total label" over the previous bar; does nothing when disabled.
  void progress(std::size_t done, std::size_t total, std::string_view label);
  // Erases the bar and leaves the cursor at the start of an empty line.
  void end_progress();

  // Sends what is held to both streams now: a command that waits shows what it did first.
  void flush();

  // True when a write to standard output failed (a full disk, a closed pipe) after flushing it.
  bool output_failed();

 private:
  void erase_bar();
  void draw_bar();
  void write_line(std::FILE* stream, std::string_view text);

  std::FILE* out_;
  std::FILE* err_;
  bool out_is_terminal_;
  bool show_progress_;
  bool bar_drawn_ = false;
  std::string bar_;
};

// True when `stream` is a terminal.
bool is_terminal(std::FILE* stream);

}  // namespace quibor::cli
