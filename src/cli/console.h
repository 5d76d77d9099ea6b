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

// One progress bar over a whole job of `total` steps (the archives of all its containers, or
// the PNGs of a single archive): each step is drawn as it begins, and the bar is erased when
// the job ends. Drawn only where the console draws bars (a terminal).
class JobBar {
 public:
  JobBar(Console& console, std::size_t total) : console_(console), total_(total) {}
  JobBar(const JobBar&) = delete;
  JobBar& operator=(const JobBar&) = delete;
  ~JobBar() { end(); }
  void step(std::string_view label) { console_.progress(done_++, total_, label); }
  // Erased before the lines that end the job.
  void end() { console_.end_progress(); }

 private:
  Console& console_;
  std::size_t total_;
  std::size_t done_ = 0;
};

// True when `stream` is a terminal.
bool is_terminal(std::FILE* stream);

}  // namespace quibor::cli
