// The program's entry: the command line sorted by the command table, help, and the manual page.
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "archive/file_io.h"
#include "archive/workspace.h"
#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/session.h"
#include "cli/suggest.h"
#include "manual/manual.h"

namespace quibor::cli {

namespace {

// program_help prints this text and manual_page passes the same text on, so an edit here changes
// both. The line breaks belong to the text: program_help does not wrap it, so the lines have to be
// kept short by hand.
constexpr std::string_view DESCRIPTION =
    "Runs the commands of Quibor Spa Editor on .spa texture archives, without a window, with the\n"
    "editor's own texts: each message box is printed as \"Title: text\", information on standard\n"
    "output, warnings and errors on standard error. A file is written only where -o names it, and\n"
    "never when the command is refused. INDEX and SLOT count from 0. An ARCHIVE may be FILE#N,\n"
    "member N of a NARC; with -o the whole NARC is written, with only that member changed. In a DS\n"
    "ROM image, GAME.nds#PATH names the particle archive at PATH in its file system and\n"
    "GAME.nds#PATH#N member N of the NARC at PATH (quibor-spa list GAME.nds shows them all); with\n"
    "-o the whole ROM image is written, with only that archive's bytes changed. PATH may begin\n"
    "with /. Where a command takes a NARC (export-all, import-all, sheet, diff, list, info,\n"
    "recolor), PATH may name a NARC, a folder (data/effect or data/effect/) or a glob ('a/0/*':\n"
    "* and ? within one name, ** for any number of folders), for every particle archive in it.\n"
    "\n"
    "An option's value may follow it as the next word or after \"=\": -o FILE, --output FILE and\n"
    "--output=FILE are the same. An output named - is standard output, which then holds that file\n"
    "and nothing else; a binary file (a PNG, an archive, an ACT palette) is not written to a\n"
    "terminal. On a terminal, the commands that work through many files (export-all,\n"
    "import-all, sheet) draw a progress bar on standard error.";
// The default text. A command whose own exit_status is not empty shows that one in its help
// instead, through exit_status_of.
constexpr std::string_view EXIT_STATUS =
    "Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage error.";
// The option texts from here to VERBOSE_OPTION are used by both program_help and manual_page. The
// option spellings beside them are written out in each of the two, so a new option needs a line in
// both places.
constexpr std::string_view HELP_OPTION = "this help; COMMAND --help (or help COMMAND) explains one command";
constexpr std::string_view VERSION_OPTION = "the program's version";
constexpr std::string_view QUIET_OPTION =
    "with any command: only warnings, errors and the one summary line of a batch";
constexpr std::string_view VERBOSE_OPTION =
    "with any command: import-all lists every texture, the unchanged ones too";
constexpr std::string_view OPTIONS_HEADING = "Options:";
constexpr std::string_view SEE_ALSO = "quibor-spa-editor";
// dispatch answers this word itself when at most one word follows it, before the command table is
// searched. run_named also adds it to the names it may suggest.
constexpr std::string_view HELP_COMMAND = "help";

// The README's recipes, for the manual's EXAMPLES.
const std::vector<ManualExample>& examples() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for manual_page. An entry pairs a sentence with its shell lines in typing order; a loop is
  // split over several strings, with its indentation inside them.
  static const std::vector<ManualExample> list = {
      {"Look at an archive: its texture list, what each texture is, one palette.",
       {"quibor-spa list fx.spa", "quibor-spa info fx.spa", "quibor-spa info fx.spa 3 --json",
        "quibor-spa palette fx.spa 3"}},
      {"Export a texture, edit it, import it back over the archive; set one palette colour.",
       {"quibor-spa export fx.spa 3 fire.png", "quibor-spa import fx.spa 3 fire.png -o fx.spa",
        "quibor-spa set-color fx.spa 3 0 '#FF8000' -o fx.spa"}},
      {"Check a whole game at a glance, and what an edit changed.",
       {"quibor-spa sheet game/particles/*.spa -o sheet.png",
        "quibor-spa diff game/particles/fire.spa edited/fire.spa"}},
      {"A recolour: a palette out to a file and back, copied, or turned for every texture.",
       {"quibor-spa palette fx.spa 3 --format gpl -o fire.gpl",
        "quibor-spa set-palette fx.spa 3 fire.gpl -o fx.spa", "quibor-spa copy-palette fx.spa 3 5 -o fx.spa",
        "quibor-spa recolor fx.spa --hue 200 --saturation 1.2 -o blue.spa",
        "quibor-spa recolor fx.spa --textures 1,3-5 --map '#F8B000=#00B0F8' -o blue.spa"}},
      {"A whole game: export every archive, edit the PNGs, put each folder back.",
       {"quibor-spa export-all game/particles/*.spa -o pngs", "mkdir -p edited",
        "for spa in game/particles/*.spa; do", "  name=$(basename \"$spa\" .spa)",
        "  quibor-spa import-all \"$spa\" \"pngs/$name\" -o \"edited/$name.spa\" || echo \"check $name\"",
        "done"}},
      {"A particle archive inside a NARC: member 31, and every member at once.",
       {"quibor-spa list a029.narc", "quibor-spa set-color a029.narc#31 2 0 '#FF8000' -o a029.narc",
        "quibor-spa export-all a029.narc -o pngs", "quibor-spa import-all a029.narc pngs -o a029.narc"}},
      {"Particle archives inside a DS ROM image: one of them, every one at once, and what an edit changed.",
       {"quibor-spa list hg.nds", "quibor-spa set-color hg.nds#a/0/2/9#12 0 1 '#00FF00' -o edited.nds",
        "quibor-spa export-all hg.nds -o pngs", "quibor-spa import-all hg.nds pngs -o edited.nds",
        "quibor-spa diff hg.nds edited.nds"}},
      {"Quiet runs and JSON for scripts: one summary line, or one document of what was done.",
       {"quibor-spa import-all game.nds pngs -o edited.nds --quiet", "quibor-spa list fx.spa --json",
        "quibor-spa diff fx.spa edited.spa --json", "quibor-spa import fx.spa 3 fire.png -o fx.spa --json",
        "quibor-spa import-all fx.spa pngs -o fx.spa --min-psnr 30 --json",
        "quibor-spa export-all fx.spa -o pngs --json"}},
  };
  return list;
}

// Opens a command's own help and also closes its usage errors, so the two show the same form of
// the command.
std::string usage_line(const Command& command) {
  return "usage: " + str(PROGRAM) + " " + str(command.name) + " " + usage_of(command);
}

std::string program_help() {
  std::string help =
      "usage: " + str(PROGRAM) + " COMMAND ARGUMENTS...\n\n" + str(DESCRIPTION) + "\n\nCommands:\n";
  // A command takes two lines here: its name and usage, then its summary indented by six. The full
  // help text is left to command_help.
  for (const auto& command : commands()) {
    help += "  " + str(command.name) + " " + usage_of(command) + "\n      " + str(command.summary) + "\n";
  }
  // The option names are padded by hand so that the descriptions start in the same column: two
  // spaces, then 16 characters, as in "-h, --help" and six spaces. A longer name would mean
  // padding all four again.
  help += "\n" + str(OPTIONS_HEADING) + "\n  -h, --help      " + str(HELP_OPTION) + "\n  -q, --quiet     " +
          str(QUIET_OPTION) + "\n  -v, --verbose   " + str(VERBOSE_OPTION) + "\n  --version       " +
          str(VERSION_OPTION) + "\n\n" + str(EXIT_STATUS);
  return help;
}

// An empty exit_status in the table means that the command has no statuses of its own, so its help
// falls back to the program's text.
std::string_view exit_status_of(const Command& command) {
  return command.exit_status.empty() ? EXIT_STATUS : command.exit_status;
}

std::string command_help(const Command& command) {
  std::string help = usage_line(command) + "\n\n" + str(command.help) + "\n\n" + str(OPTIONS_HEADING) + "\n";
  for (const auto& line : option_lines(command.options)) help += line + "\n";
  return help + "\n" + str(exit_status_of(command));
}

// Prints the problem and then the usage, both on standard error, and returns the status, so that a
// caller can report and leave in one return statement.
int usage_error(Console& console, std::string_view problem, const std::string& usage) {
  console.err_line(str(PROGRAM) + ": " + std::string(problem));
  console.err_line(usage);
  return EXIT_USAGE;
}

// The usage for errors met before a command is known; once there is one, usage_line gives its own
// form.
std::string program_usage() {
  return "usage: " + str(PROGRAM) + " COMMAND ARGUMENTS...  (" + str(PROGRAM) + " --help lists the commands)";
}

// The invocation is asked about --json only when the command's own rules list that option; a
// command without it gets false.
bool has_json(const Command& command, const Invocation& inv) {
  for (const OptionRule& rule : command.options) {
    if (rule.id == opt::JSON) return inv.has(opt::JSON);
  }
  return false;
}

// Runs one command from its words: parse, answer --help, check the operands and options, then
// build the session and hand over. A UsageError thrown on the way, by the parser, by the checks
// here or by the command itself, ends in the catch below with this command's usage line. Other
// exceptions pass through to run().
int run_command(const Command& command, const std::vector<std::string>& words, Console& console) {
  Invocation inv;
  try {
    inv = parse_options(words, command.options);
    // Answered before the operand counts and required options are checked, so "recolor --help"
    // works without an ARCHIVE or -o.
    if (inv.help) {
      console.out_line(command_help(command));
      return EXIT_DONE;
    }
    // Both bounds are inclusive: a command with a minimum and maximum of 2 accepts exactly two
    // operands. Options are not counted here.
    const std::size_t n = inv.operands.size();
    if (n < command.min_operands) throw UsageError("missing arguments");
    if (n > command.max_operands) throw UsageError("too many arguments");
    check_required(inv, command.options);
    // Tested on what was typed, before --json makes the session quiet below. So -q with -v is
    // refused, while --json with -v gets past this check and runs with both quiet and verbose set.
    if (inv.quiet && inv.verbose) throw UsageError("-q and -v cannot go together");
    // A short run maps its large files, where it may: a one-member save into a ROM image then
    // costs the pages it touches, not the whole image.
    Session session(console,
                    std::make_shared<Workspace>(command.long_lived ? Workspace::Reader(read_shared_file)
                                                                   : Workspace::Reader(map_shared_file)));
    // The flags have to be set before command.run, since say() and tell() consult them for each
    // line they are given.
    session.quiet = inv.quiet;
    session.verbose = inv.verbose;
    session.json = has_json(command, inv);
    // --json implies quiet, because tell() writes to standard output and its lines would break up
    // the JSON document. Warnings and errors still go to standard error.
    session.quiet = session.quiet || session.json;
    return command.run(session, inv);
  } catch (const UsageError& e) {
    return usage_error(console, e.what(), usage_line(command));
  }
}

// Looks the name up and runs the command with the remaining words. For a name not in the table it
// prints a usage error, with a suggestion when a known name is near enough.
int run_named(const std::string& name, const std::vector<std::string>& words, Console& console) {
  if (const Command* command = find_command(name)) return run_command(*command, words, console);
  // The list starts with "help", so that a slip in that word can be matched too, although dispatch
  // handles it.
  std::vector<std::string_view> names = {HELP_COMMAND};
  for (const auto& command : commands()) names.push_back(command.name);
  if (const auto near = nearest_within_two(name, names)) {
    return usage_error(console, "'" + name + "' is not a command" + did_you_mean(near), program_usage());
  }
  return usage_error(console, "unknown command '" + name + "'", program_usage());
}

// Only the first word is examined here, so the program's own options count only in that place; in
// "list --help" the option is left to run_command. A first word not recognised here is taken as a
// command name, even if it begins with a dash.
int dispatch(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) return usage_error(console, "no command given", program_usage());
  const std::string& first = args[0];
  if (first == "-h" || first == "--help") {
    console.out_line(program_help());
    return EXIT_DONE;
  }
  if (first == "--version") {
    console.out_line(str(PROGRAM) + " " + QUIBOR_VERSION);
    return EXIT_DONE;
  }
  // "help CMD" is "CMD --help", as git reads it.
  if (first == HELP_COMMAND && args.size() <= 2) {
    if (args.size() == 1) {
      console.out_line(program_help());
      return EXIT_DONE;
    }
    // Going through run_named gives a misspelt name after "help" the same suggestion as a misspelt
    // command.
    return run_named(args[1], {"--help"}, console);
  }
  // "list fx.spa" becomes the name "list" and the words {"fx.spa"}; a command typed alone gets an
  // empty list.
  return run_named(first, {args.begin() + 1, args.end()}, console);
}

}  // namespace

// Fills a ManualText from the same command table and constants that the help uses, then renders
// it. The date comes from the caller, so this function does not read the clock.
std::string manual_page(std::string_view date) {
  ManualText text;
  text.program = PROGRAM;
  text.version = QUIBOR_VERSION;
  text.date = date;
  text.summary = "the commands of Quibor Spa Editor on .spa texture archives, without a window";
  text.description = DESCRIPTION;
  std::vector<std::string> usages;
  // The usages are complete before the next loop reads them, and they live until render_manual has
  // returned. Even an entry that merely views its string therefore stays valid, which pushing and
  // viewing in one loop would not ensure.
  for (const auto& command : commands()) usages.push_back(usage_of(command));
  for (std::size_t i = 0; i < commands().size(); ++i) {
    const Command& command = commands()[i];
    // The exit status is passed on as it stands, empty for a command without its own, and the
    // program's text is set once below. command_help fills the gap with exit_status_of instead.
    text.commands.push_back({command.name, usages[i], command.help, OPTIONS_HEADING,
                             option_lines(command.options), command.exit_status});
  }
  text.options = {{"-h, --help", HELP_OPTION},
                  {"-q, --quiet", QUIET_OPTION},
                  {"-v, --verbose", VERBOSE_OPTION},
                  {"--version", VERSION_OPTION}};
  text.exit_status = EXIT_STATUS;
  text.examples = examples();
  text.see_also = {SEE_ALSO};
  return render_manual(text);
}

// Wraps dispatch so that an exception from a command becomes one line on standard error and a
// failure status.
int run(const std::vector<std::string>& args, Console& console) {
  // A save stopped half-way is rolled back when its file is next read, and said at once.
  set_journal_listener([&console](const std::string& said) { console.err_line("warning: " + said); });
  // The listener holds a reference to console, so it must not outlive this call. The destructor
  // clears it on each way out, and as the guard stands outside the try block, the listener is
  // still set while the handlers run.
  struct Unset {
    ~Unset() { set_journal_listener(nullptr); }
  } unset;
  try {
    return dispatch(args, console);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to come first. Each handler ends
    // the progress display before printing its message.
    console.end_progress();
    console.err_line(str(PROGRAM) + ": out of memory");
  } catch (const std::exception& e) {
    console.end_progress();
    console.err_line(str(PROGRAM) + ": " + e.what());
  } catch (...) {
    console.end_progress();
    console.err_line(str(PROGRAM) + ": an unknown failure");
  }
  // Reached only from the handlers, since a normal run returns the status of dispatch above.
  return EXIT_REFUSED;
}

}  // namespace quibor::cli
