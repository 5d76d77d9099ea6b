/*
 * Opens the one archive an operand names, saves it, and turns the editor's results into console
 * lines. open() first settles a ROM path to a single location, then loads doc_, then warns about
 * damage; a step that fails reports its reason and returns false, so its caller need not add one.
 * has_texture and decode_shown work on doc_ and so need an archive opened before them.
 */
#include "cli/session.h"

#include <algorithm>
#include <utility>

#include "archive/file_io.h"
#include "cli/output_guard.h"
#include "cli/rom_operand.h"
#include "editor/notes.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NO_SUCH_TEXTURE = "texture {} does not exist: the archive has {}";
constexpr std::string_view NARC_NEEDS_MEMBER =
    "{} is a NARC: name one of its particle archives as {}#N (quibor-spa list {} shows them)";
constexpr std::string_view OVERWRITES_INPUT = "refusing to write {}: it is the input {}";
constexpr std::string_view ROM_NEEDS_ARCHIVE =
    "{} is a ROM image: name one of its particle archives as {}#PATH (quibor-spa list {} shows them)";
constexpr std::string_view PART_NEEDS_ONE =
    "{} names {}, and this command takes one: name one of them (quibor-spa list '{}' shows them)";
}  // namespace

bool Session::open(const std::string& operand) {
  Location where = parse_archive_operand(operand);
  if (where.in_rom) {
    // where is moved into the call and comes back either unchanged or as the single archive the
    // path stands for.
    auto one = one_named(operand, std::move(where));
    if (!one) return false;
    where = std::move(*one);
  }
  const auto result = open_archive_operand(doc_, where);
  if (!result) {
    // No result means that the operand names a whole container. opened is set here so that it does
    // not keep the result of an earlier open.
    opened = OpenResult::cancel();
    const bool rom = file_kind(operand) == FileKind::rom_image;
    fail(texts::fill(rom ? ROM_NEEDS_ARCHIVE : NARC_NEEDS_MEMBER, {operand, operand, operand}));
    return false;
  }
  opened = *result;
  if (!opened.ok()) {
    show(open_failed_message(opened.failure));
    return false;
  }
  // Having no textures is not enough to be refused: a file that passes is_particle_archive still
  // opens with an empty list.
  if (records().empty() && !is_particle_archive(doc_.bytes())) {
    fail(not_an_archive_message(Front::command_line, operand).text);
    return false;
  }
  warn_if_damaged(operand);
  return true;
}

std::optional<Location> Session::one_named(const std::string& operand, Location where) {
  try {
    // A NARC keeps the sentence opening it gives, which says how to name a member.
    const NamedArchives named = name_operand(workspace(), operand);
    if (named.scope != NamedArchives::Scope::rom_part || names_one_narc(named)) return where;
    // A folder or glob that matches one archive opens it; with three, the message below gives that
    // count.
    if (named.archives.size() == 1) return named.archives.front().location;
    opened = OpenResult::cancel();
    fail(texts::fill(PART_NEEDS_ONE, {operand, counted(named.archives.size(), "particle archive"), operand}));
  } catch (const NothingNamed& e) {
    opened = OpenResult::fail(e.what());
    fail(e.what());
  }
  return std::nullopt;
}

void Session::warn_if_damaged(const std::string& operand) {
  for (const std::string& note : damage_notes(doc_, operand)) warn(note);
}

bool Session::open_listed(const NamedArchives& named, const ListedArchive& archive) {
  // Reads from the container that was found when the operand was named, so a batch need not
  // resolve the operand again for each archive.
  opened = doc_.open_in(named.container, archive.location);
  if (!opened.ok()) show(open_failed_message(opened.failure));
  return opened.ok();
}

Bytes read_input(const std::string& path) {
  return path == STANDARD_INPUT ? read_standard_input() : read_whole_file(path);
}

bool Session::spares_inputs(const std::string& output, const InputFiles& inputs) {
  const auto input = overwritten_input(output, inputs);
  if (!input) return true;
  fail(texts::fill(OVERWRITES_INPUT, {output, *input}));
  return false;
}

bool Session::has_texture(std::uint64_t index, std::string_view written) {
  const std::size_t count = records().size();
  // With 7 textures, index 6 passes and 7 is refused; an empty archive refuses any index.
  if (index < count) return true;
  fail(prefix + texts::fill(NO_SUCH_TEXTURE, {written.empty() ? num(index) : std::string(written),
                                              counted(count, "texture")}));
  return false;
}

Outcome<RgbaImage> Session::decode_shown(std::size_t index) {
  auto image = doc_.decode(index);
  if (!image) show(image.refusal());
  return image;
}

bool Session::save(const std::string& path, const Lines& done) {
  if (path == STANDARD_OUTPUT) {
    // Returns before the tell() calls below, whose lines would mix with the archive's bytes on
    // standard output.
    return console_.out_binary(doc_.saved_file());
  }
  const SaveResult result = doc_.save(path);
  // Failure is handled first because the next branch dereferences refusal, which it expects any
  // other unsuccessful result to carry.
  if (result.status == CommandStatus::failed) {
    fail(save_failed_message(Front::command_line, result).text);
    return false;
  }
  if (!result.ok()) {
    show(*result.refusal);
    return false;
  }
  for (const auto& line : done) tell(line);
  // Said of the whole command, so without the prefix of a file in a batch.
  const Message saved = saved_message(Front::command_line, result);
  tell(saved.title + ": " + saved.text);
  return true;
}

std::string Session::line_of(const Message& box) const {
  // Trailing line breaks are dropped so that no blank lines follow the message; breaks inside the
  // text stay.
  std::string text = box.text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return prefix + box.title + ": " + text;
}

void Session::show(const Message& box) {
  // A box without a title is printed as an error under the program's name, whatever its kind.
  if (box.title.empty()) {
    fail(prefix + box.text);
  } else if (box.kind == MessageKind::information) {
    tell(line_of(box));
  } else {
    // Written directly, not through tell(), so --quiet does not hide warnings and errors.
    console_.err_line(line_of(box));
  }
}

void Session::show(const Refusal& refusal) {
  // A refusal without a box prints nothing.
  if (const auto box = refusal_message(refusal)) show(*box);
}

void Session::show(const Refused& refusal) {
  if (const auto box = refusal_message(refusal)) show(*box);
}

void Session::show_notices(const Ending& result) {
  for (const Refusal& notice : result.notices) show(notice);
}

}  // namespace quibor::cli
