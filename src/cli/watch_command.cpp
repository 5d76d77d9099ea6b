#include "cli/watch_command.h"

#include <csignal>
#include <filesystem>

#include "archive/file_io.h"
#include "archive/folder_watch.h"
#include "archive/utf8_path.h"
#include "cli/archive_operand.h"
#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/session.h"

namespace quibor::cli {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view WATCHING = "Watching {}: each PNG saved there goes into {} (Ctrl+C ends)";
constexpr std::string_view STOPPED = "Stopped watching {}.";
constexpr std::string_view NO_STANDARD_OUTPUT =
    "-o - is standard output, and watch writes a file again and again";
// How long a wait for saves lasts before the watch looks whether Ctrl+C was pressed.
constexpr auto LOOK_FOR_STOP = 200ms;

volatile std::sig_atomic_t stop_asked = 0;

extern "C" void ask_to_stop(int) {
  stop_asked = 1;
}

// Ctrl+C (and a polite kill) ends the wait for saves; during an import the usual handling holds,
// so a write under way is finished or undone as any write is.
class StopOnSignal {
 public:
  StopOnSignal() {
    stop_asked = 0;
    old_int_ = std::signal(SIGINT, ask_to_stop);
    old_term_ = std::signal(SIGTERM, ask_to_stop);
  }
  ~StopOnSignal() {
    std::signal(SIGINT, old_int_);
    std::signal(SIGTERM, old_term_);
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  void (*old_int_)(int);
  void (*old_term_)(int);
};

// Runs another command of the table on `words`, with a document of its own.
int run_other(Session& session, std::string_view name, const std::vector<std::string>& words) {
  const Command* command = find_command(name);
  return command->run(session, parse_options(words, command->options));
}

// Imports the saved PNGs as import-all imports DIR, reading only them.
int import_saved(Console& console, const std::vector<SavedFile>& saved, const std::string& dir,
                 const std::string& source, const std::string& output) {
  Session session(console);
  session.only_pngs.emplace();
  for (const SavedFile& file : saved) {
    session.only_pngs->insert(utf8_text(utf8_path(file.path).lexically_normal().generic_u8string()));
  }
  return run_other(session, "import-all", {source, dir, "-o", output});
}

}  // namespace

int run_watch(Session& s, const Invocation& inv) {
  const std::string& archive = inv.operands[0];
  const std::string& dir = inv.operands[1];
  const std::string& output = inv.output();
  if (output == STANDARD_OUTPUT) throw UsageError(str(NO_STANDARD_OUTPUT));
  Console& console = s.console();
  std::vector<std::string> export_words = {archive, "-o", dir};
  if (!inv.has(opt::RGBA)) export_words.push_back(str(opt::INDEXED.long_name));
  if (const int status = run_other(s, "export-all", export_words); status != EXIT_DONE) return status;

  FolderWatch watch(dir, ".png", is_whole_png);
  s.say(texts::fill(WATCHING, {dir, output}));
  // After the first write, the edits so far are in OUT: the next import builds on them.
  std::string source = archive;
  const std::string out_operand = output + archive.substr(operand_file(archive).size());
  StopOnSignal stop;
  while (!stop_asked) {
    console.flush();
    const std::vector<SavedFile> saved = watch.wait(LOOK_FOR_STOP);
    if (saved.empty()) continue;
    if (import_saved(console, saved, dir, source, output) == EXIT_DONE) source = out_operand;
  }
  s.say(texts::fill(STOPPED, {dir}));
  return EXIT_DONE;
}

}  // namespace quibor::cli
