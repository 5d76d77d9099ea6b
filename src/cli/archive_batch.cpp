/*
 * Runs one edit over the archives the operands name and saves the result as one file. A lone
 * operand that names a single archive is opened, edited and saved directly. Otherwise targets_of
 * turns the operands into a list of distinct archives, and each is opened and edited in turn
 * within one transaction. The lines of all the edits go to a single save at the end, so a failed
 * open or edit returns before it.
 */
#include "cli/archive_batch.h"

#include <memory>
#include <set>
#include <utility>

#include "archive/named_archives.h"
#include "cli/arguments.h"
#include "cli/commands.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NOT_ONE_FILE =
    "{} and {} lie in different files, and one file is written: name archives of one NARC or ROM image";
constexpr std::string_view ARCHIVE_ALONE =
    "{} is an archive of its own, and one file is written: name archives of one NARC or ROM image";

struct Target {
  std::shared_ptr<const Container> container;
  Location location;
};

// The archives the operands name, each once, in order; nothing after saying why they cannot be
// written as one file.
std::optional<std::vector<Target>> targets_of(Session& s, const std::vector<std::string>& operands) {
  std::vector<Target> targets;
  std::set<std::string> seen;
  const std::string* first = nullptr;
  for (const std::string& operand : operands) {
    const NamedArchives named = name_operand(s.workspace(), operand);
    const Location& where = named.location;
    if (!first) first = &operand;
    if (where.file != parse_archive_operand(*first).file) {
      s.fail(texts::fill(NOT_ONE_FILE, {*first, operand}));
      return std::nullopt;
    }
    if (!named.many() && !where.member && !where.in_rom) {
      s.fail(texts::fill(ARCHIVE_ALONE, {operand}));
      return std::nullopt;
    }
    std::vector<Target> more;
    if (named.many()) {
      for (const ListedArchive& a : named.archives) more.push_back({named.container, a.location});
    } else {
      Target t{s.workspace().read(where.file), where};
      // Resolved, so that one archive named two ways is edited once; one that does not resolve
      // is left for opening it to say why.
      if (t.location.in_rom && t.container->rom) {
        try {
          resolve_in_rom(*t.container, t.location);
        } catch (const Failure&) {
        }
      }
      more.push_back(std::move(t));
    }
    for (Target& t : more) {
      // The location's text is the key: an archive named twice is edited once, so a relative
      // change such as a hue turn does not add up.
      if (seen.insert(t.location.text()).second) targets.push_back(std::move(t));
    }
  }
  return targets;
}

}  // namespace

int edit_and_save(Session& s, const std::vector<std::string>& operands, const std::string& output,
                  std::string_view step, const EditOpen& edit, const BeforeSave& before_save) {
  Lines lines;
  if (operands.size() == 1 && !name_operand(s.workspace(), operands[0]).many()) {
    if (!s.open(operands[0]) || !edit(lines) || (before_save && !before_save())) return EXIT_REFUSED;
    return s.save(output, lines) ? EXIT_DONE : EXIT_REFUSED;
  }
  const auto targets = targets_of(s, operands);
  if (!targets) return EXIT_REFUSED;
  // Lives until the function returns, so it spans the edits and the save.
  const Document::Transaction transaction(s.doc(), std::string(step));
  for (const Target& t : *targets) {
    // Set before the open, so that a failure to open is also reported under the archive's name.
    s.set_prefix(t.location.text() + ": ");
    s.opened = s.doc().open_in(t.container, t.location);
    if (!s.opened.ok()) {
      s.show(open_failed_message(s.opened.failure));
      return EXIT_REFUSED;
    }
    if (!edit(lines)) return EXIT_REFUSED;
  }
  // What follows concerns the whole file, not the last archive edited.
  s.set_prefix("");
  if (before_save && !before_save()) return EXIT_REFUSED;
  return s.save(output, lines) ? EXIT_DONE : EXIT_REFUSED;
}

}  // namespace quibor::cli
