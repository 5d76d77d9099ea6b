#pragma once
// One archive a command works on: the editor's Document, opened from an operand, and the lines
// that tell a person what happened, in the editor's own texts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/text_format.h"
#include "cli/archive_operand.h"
#include "cli/console.h"
#include "cli/output_guard.h"
#include "editor/display.h"
#include "editor/document.h"
#include "editor/results.h"
#include "editor/texts.h"

namespace quibor::cli {

inline constexpr std::string_view PROGRAM = "quibor-spa";
// An output named so is standard output.
inline constexpr std::string_view STANDARD_OUTPUT = "-";
// An input named so (a PNG, a palette file) is standard input.
inline constexpr std::string_view STANDARD_INPUT = "-";

// The bytes of the input file `path`, or of standard input for "-". Throws Failure as
// read_whole_file and read_standard_input do.
Bytes read_input(const std::string& path);

using texts::str;
inline std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// 2508 as "2,508", for the counts of a batch's summary.
inline std::string grouped(std::uint64_t v) {
  const std::string digits = std::to_string(v);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Lines for standard output that say what a command did, held until its file is written.
using Lines = std::vector<std::string>;

class Session {
 public:
  // Containers are read through `workspace`, which sessions of one command share.
  explicit Session(Console& console, std::shared_ptr<Workspace> workspace = std::make_shared<Workspace>())
      : console_(console), doc_(std::move(workspace)) {}

  Document& doc() { return doc_; }
  const Document& doc() const { return doc_; }
  const std::vector<TextureRecord>& records() const { return doc_.records(); }
  Workspace& workspace() { return doc_.workspace(); }
  const std::shared_ptr<Workspace>& shared_workspace() const { return doc_.shared_workspace(); }

  // Opens `operand`: FILE, or FILE#N for member N of a NARC. False after "Open error: ...", after
  // the hint to name a member of a NARC named whole, or after "x.png is not a particle archive"
  // for a file that holds no texture block and does not begin like one; `opened` keeps the
  // Document's result. Warns about an archive cut short.
  bool open(const std::string& operand);
  // Opens one of the archives an operand named; false after "Open error: ...".
  bool open_listed(const NamedArchives& named, const ListedArchive& archive);

  // True when writing `output` overwrites none of `inputs`; false after saying which it would.
  bool spares_inputs(const std::string& output, const InputFiles& inputs);

  // True when the open archive has texture `index`; false after saying it has not, with the
  // number as `written` when given (one past 64 bits is saturated in `index`).
  bool has_texture(std::uint64_t index, std::string_view written = {});

  // The image of texture `index` (which exists), after the decoder's box when it refuses.
  Outcome<RgbaImage> decode_shown(std::size_t index);

  // Saves to `path`, then prints `done` (what the command did) and "Saved: PATH"; false after
  // the line that says why it could not, with nothing of `done` printed. "-" writes the file to
  // standard output, and nothing else.
  bool save(const std::string& path, const Lines& done = {});

  // A box of the editor as a line "Title: text" after the prefix: information on standard
  // output, warnings and errors on standard error.
  void show(const Message& box);
  // The same line, for a box that is held in Lines.
  std::string line_of(const Message& box) const;
  // The box of a refusal, if it has one; and those of the refusals a command passed over.
  void show(const Refusal& refusal);
  void show(const Refused& refusal);
  void show_notices(const Ending& result);

  // Put before every line about one file of a batch, boxes included ("a.spa: ").
  void set_prefix(std::string value) { prefix = std::move(value); }

  // A line of what a command was asked to print (a listing, a palette): always printed, or
  // kept in `capture` for a JSON document.
  void say(std::string_view text) {
    if (capture)
      capture->emplace_back(text);
    else if (!json)
      console_.out_line(text);
  }
  // A line that tells what a command did: left out with --quiet.
  void tell(std::string_view text) {
    if (!quiet) console_.out_line(text);
  }
  void warn(std::string_view text) { console_.err_line("warning: " + std::string(text)); }
  void fail(std::string_view text) { console_.err_line(std::string(PROGRAM) + ": " + std::string(text)); }
  Console& console() { return console_; }

  std::string prefix;
  bool quiet = false;    // --quiet: no information lines, only warnings, errors and summaries
  bool verbose = false;  // --verbose: a batch lists every texture, unchanged ones too
  // --json: standard output holds one JSON document, made of `items` (one JSON object for
  // each texture or file) by the command; no other line goes there.
  bool json = false;
  std::vector<std::string> items;
  std::vector<std::string>* capture = nullptr;
  OpenResult opened;  // of the last open
  // import-all reads only these PNGs of its folder, when set (watch: those just saved), and
  // passes over the rest without a word. Paths as lexically normal generic strings.
  std::optional<std::set<std::string>> only_pngs;

 private:
  // The one archive a path in a ROM image names, `where` itself or the one a folder or glob
  // names; nothing after saying why, for a folder or glob that names many or none.
  std::optional<Location> one_named(const std::string& operand, Location where);
  // Warnings about an archive whose header counts more textures than were found, and about each
  // texture whose areas run past the end of the file.
  void warn_if_damaged(const std::string& operand);

  Console& console_;
  Document doc_;
};

}  // namespace quibor::cli
