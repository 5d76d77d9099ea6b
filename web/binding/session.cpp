/*
 * Holds one open document for the page and answers its calls with plain JavaScript objects. File
 * bytes arrive through read_file, or through reserve and read_reserved; both end in read_bytes,
 * which opens a plain archive at once or keeps a container in pending_ until choose() names a row.
 * Edits change doc_ first and then go through changed(), which adds their outcome to a fresh
 * state(). Saving takes two steps: the page writes what saved_bytes() returns, then reports back
 * with saved() or write_failed().
 */
#include "session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "archive/text_format.h"
#include "editor/display.h"
#include "editor/notes.h"
#include "editor/texts.h"
#include "js_values.h"

namespace quibor::web {

namespace {

// Where a call's files live in the memory file system; emptied after each call.
constexpr const char* SCRATCH = "/quibor";

std::string str(std::string_view v) {
  return std::string(v);
}

// A file name the scratch folder can hold under the name the boxes show.
std::string scratch_name(const std::string& name) {
  // Drops any folders, so "a/b.png" becomes "b.png". A name ending in a slash leaves nothing, and
  // "." or ".." would mean a folder, so these become "file".
  std::string base = std::filesystem::path(name).filename().string();
  if (base.empty() || base == "." || base == "..") base = "file";
  return base;
}

// Clears the scratch folder when a call ends, however it ends.
struct Scratch {
  Scratch() { clear(); }
  ~Scratch() { clear(); }
  // Works on the current folder, so it relies on the Session constructor having changed into
  // SCRATCH; run elsewhere, it would delete whatever is there.
  static void clear() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec))
      std::filesystem::remove_all(entry, ec);
  }
};

}  // namespace

val box(const Message& m) {
  return one_message(m.kind, m.title, m.text);
}

// Failures to open come back under the same "messages" key as other boxes, so the page needs no
// separate error path.
val open_error(const std::string& why) {
  return object("messages", box(open_failed_message(why)));
}

val chooser(const std::string& label, const val& rows) {
  val c = val::object();
  c.set("title", str(texts::MEMBER_CHOOSER_TITLE));
  c.set("label", label);
  c.set("rows", rows);
  return object("chooser", c);
}

Session::Session() {
  // Emscripten starts with a umask of 0777, which would leave every file written unreadable.
  ::umask(022);
  make_folders(SCRATCH);
  // From here on, files are named relative to the scratch folder, so a bare name such as "b.png"
  // is enough to write and import one. A Session that can't enter the folder is not constructed.
  if (::chdir(SCRATCH) != 0) throw std::runtime_error("no scratch folder");
}

val Session::read_file(const val& js_bytes, const std::string& name) {
  pending_.reset();
  listed_.reset();
  return read_bytes(bytes_from_js(js_bytes), name);
}

val Session::reserve(double size) {
  // Not the pending chooser: the whole file of a chooser shown from parts comes this way.
  parts_.reset();
  // Lets go of the old buffer before the new one is allocated, so that two large files need not
  // fit in memory together.
  reserved_ = Bytes();
  reserved_.resize(static_cast<std::size_t>(size));
  // The view points straight into reserved_. The page has to fill it before read_reserved() takes
  // the buffer, and before anything makes the heap grow, which would detach the view.
  return val(emscripten::typed_memory_view(reserved_.size(), reserved_.data()));
}

val Session::read_reserved(const std::string& name) {
  // Moves the buffer out without a copy and leaves reserved_ empty, so a second call without a new
  // reserve() reads a file of no bytes.
  return read_bytes(std::exchange(reserved_, Bytes()), name);
}

val Session::read_bytes(Bytes data, const std::string& name) {
  pending_.reset();
  listed_.reset();
  // Shared and const, so the pending chooser and the code that lists or opens the container use
  // the same bytes without copying them.
  auto container = std::make_shared<const Container>(make_container(name, std::move(data)));
  if (container->kind == FileKind::rom_image) {
    if (!container->rom) return open_error(container->failure);
    // p.rows and the JavaScript rows grow together in the loop below; choose() relies on row n of
    // one being row n of the other.
    Pending p{container, {}};
    val rows = val::array();
    for (const ListedArchive& a : list_archives(*container)) {
      val row = val::object();
      row.set("operand", a.location.inner());
      row.set("size", static_cast<double>(a.size));
      row.set("textures", a.textures);
      rows.call<void>("push", row);
      p.rows.push_back(a.location);
    }
    if (p.rows.empty()) return open_error(str(texts::ROM_WITHOUT_PARTICLES));
    // Stored only once there is a row to pick, so a container that fails to open leaves no chooser
    // behind.
    pending_ = std::move(p);
    return chooser(name, rows);
  }
  if (container->kind == FileKind::narc) {
    if (!container->narc) return open_error(texts::fill(texts::DAMAGED_NARC, {name, container->failure}));
    Pending p{container, {}};
    val rows = val::array();
    for (const auto& summary : summarize_narc_members(container->bytes, *container->narc)) {
      // Members skipped here make row numbers differ from member numbers. If only members 0 and 2
      // have textures, row 1 stands for member 2, which is why the Location keeps summary.index.
      if (!summary.textures) continue;
      p.rows.push_back(Location{name, {}, summary.index, {}});
      rows.call<void>("push", object("line", member_line(summary)));
    }
    if (p.rows.empty()) {
      return open_error(
          texts::fill(texts::NARC_WITHOUT_PARTICLES, {counted(container->narc->members.size(), "member")}));
    }
    pending_ = std::move(p);
    return chooser(name, rows);
  }
  // A plain archive needs no choice. Its state is wrapped under "opened" here, while choose()
  // returns the same kind of object unwrapped.
  return object("opened", opened(doc_.open_in(std::move(container), Location{name, {}, {}, {}})));
}

val Session::choose(int row) {
  listed_.reset();
  reserved_ = Bytes();
  if (!pending_) return object("messages", val::array());
  // Taken out before the row is checked, so a chooser can be answered once only. A row outside the
  // list, such as -1, drops the container and returns an empty list of messages, leaving doc_ as
  // it was.
  Pending p = std::move(*pending_);
  pending_.reset();
  if (row < 0 || static_cast<std::size_t>(row) >= p.rows.size()) return object("messages", val::array());
  return opened(doc_.open_in(std::move(p.container), p.rows[static_cast<std::size_t>(row)]));
}

val Session::opened(const OpenResult& result) {
  if (!result.ok()) return open_error(result.failure);
  val messages = val::array();
  for (const Message& box : opened_messages(doc_))
    messages.call<void>("push", message(box.kind, box.title, box.text));
  const Message ready = ready_message(result);
  messages.call<void>("push", message(ready.kind, ready.title, ready.text));
  // Read after the document has opened, so the rows and names are those of the new archive.
  val out = state();
  out.set("messages", messages);
  out.set("ok", true);
  return out;
}

val Session::state() const {
  val s = val::object();
  s.set("open", doc_.is_open());
  s.set("name", doc_.path());
  // Stays "spa" for an archive opened directly and also when the document has no source.
  std::string kind = "spa";
  if (doc_.source() && std::holds_alternative<NarcMemberSource>(*doc_.source())) kind = "narc";
  if (doc_.source() && std::holds_alternative<RomArchiveSource>(*doc_.source())) kind = "nds";
  s.set("kind", kind);
  s.set("unsaved", doc_.unsaved());
  s.set("undo", doc_.undo_name());
  s.set("redo", doc_.redo_name());
  val rows = val::array();
  val details = val::array();
  for (const auto& rec : doc_.records()) {
    rows.call<void>("push", summary_line(rec));
    details.call<void>("push", row_details(rec));
  }
  s.set("rows", rows);
  s.set("details", details);
  return s;
}

val Session::discard_question() const {
  val q = val::object();
  q.set("title", str(texts::UNSAVED_CHANGES));
  // The window's two lines: what is unsaved, then the question its Save, Discard and Cancel answer.
  q.set("text",
        texts::fill(texts::DISCARD_CHANGES, {doc_.path()}) + "\n" + str(texts::SAVE_CHANGES_QUESTION));
  return q;
}

val Session::import_question(const std::string& name, int texture) const {
  val q = val::object();
  q.set("title", str(texts::IMPORT_QUESTION_TITLE));
  q.set("text", texts::fill(texts::IMPORT_QUESTION, {name, std::to_string(texture)}));
  return q;
}

val Session::decode(int texture) const {
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (texture < 0 || static_cast<std::size_t>(texture) >= doc_.records().size())
    return object("messages", val::array());
  const auto image = doc_.decode(static_cast<std::size_t>(texture));
  if (!image) return object("messages", refusal_messages(image.refusal()));
  return image_to_js(*image);
}

val Session::swatches(int texture) const {
  val out = val::array();
  if (texture < 0 || static_cast<std::size_t>(texture) >= doc_.records().size()) return out;
  for (const Swatch& s : palette_swatches(doc_.records()[static_cast<std::size_t>(texture)].pal_data)) {
    val sw = val::object();
    sw.set("text", s.text);
    sw.set("word", s.word);
    out.call<void>("push", sw);
  }
  return out;
}

val Session::set_slot_color(int texture, int slot, int r, int g, int b) {
  if (texture < 0 || slot < 0)
    return changed(CommandResult::refuse(CommandRefusal::no_such_slot), val::array());
  // Without the clamp the cast would wrap, and 300 would become 44 instead of 255.
  const auto c = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  const PaletteResult result = doc_.set_slot_colors(
      {{static_cast<std::size_t>(texture), static_cast<std::size_t>(slot), {c(r), c(g), c(b)}}},
      Document::SameColor::rewrite);
  return changed(summary(result), val::array());
}

// The document imports from a path, so the bytes are first written to the scratch folder under the
// name the page gave. Each way out returns through changed(), so the page gets the current state
// even when nothing was imported.
val Session::import_png(int texture, const val& js_bytes, const std::string& name, bool original,
                        bool dither) {
  if (texture < 0 || static_cast<std::size_t>(texture) >= doc_.records().size()) {
    return changed(CommandResult::refuse(CommandRefusal::no_selection),
                   refusal_messages(CommandRefusal::no_selection));
  }
  const auto idx = static_cast<std::size_t>(texture);
  // Has to outlive the import: its destructor deletes the file that doc_.import_png reads.
  const Scratch scratch;
  const std::string file = scratch_name(name);
  try {
    write_whole_file(file, bytes_from_js(js_bytes), Sync::later);
  } catch (const std::exception& e) {
    return changed(CommandResult::fail(e.what()),
                   one_message(MessageKind::error, str(texts::ERROR), e.what()));
  }
  const ImportOptions options{original ? ImportPalette::original_palette : ImportPalette::new_palette,
                              dither ? ErrorDiffusion::floyd_steinberg : ErrorDiffusion::off};
  const ImportResult result = doc_.import_png(idx, file, options);
  val messages = val::array();
  // Notices go ahead of the final box, in the order the import gave them.
  for (const Refusal& notice : result.notices) append(messages, refusal_messages(notice));
  if (result.status == CommandStatus::refused) {
    append(messages, refusal_messages(*result.refusal));
  } else {
    const Message box = result.ok() ? imported_message(Front::window, result) : import_failed_message(result);
    messages.call<void>("push", message(box.kind, box.title, box.text));
  }
  return changed(summary(result), messages);
}

// Callers must have finished the edit before calling this, since state() reads the document as it
// is now. Undo and redo do so by passing the edit's result as the argument.
val Session::changed(const CommandResult& result, val messages) const {
  val out = state();
  out.set("ok", result.ok());
  out.set("archiveChanged", result.archive_changed);
  val textures = val::array();
  for (std::size_t t : result.textures_changed) textures.call<void>("push", t);
  out.set("changed", textures);
  out.set("step", result.step);
  out.set("messages", messages);
  return out;
}

val Session::undo() {
  return changed(summary(doc_.undo()), val::array());
}

val Session::redo() {
  return changed(summary(doc_.redo()), val::array());
}

// Leaves the document's unsaved mark alone, because the page may still fail to write the bytes;
// saved() is the call that follows a successful write.
val Session::saved_bytes() const {
  if (!doc_.is_open() || doc_.bytes().empty()) {
    return object("messages", refusal_messages(CommandRefusal::no_archive));
  }
  try {
    return object("bytes", bytes_to_js(doc_.saved_file()));
  } catch (const std::exception& e) {
    return object("messages", box(save_failed_message(Front::window, SaveResult::fail(e.what()))));
  }
}

val Session::write_failed(const std::string& name, const std::string& why) const {
  // The words of the file layer's own write failures, with the browser's reason.
  return box(
      save_failed_message(Front::window, SaveResult::fail("Cannot write \"" + name + "\": " + why + ".")));
}

val Session::saved(const std::string& name) {
  // The page has written the bytes; the document's own save marks them saved. /dev/null takes
  // them without keeping a second copy of a large ROM image.
  SaveResult result = doc_.save("/dev/null");
  // Replaces /dev/null before either box is built, so the message names the file the user knows.
  result.path = name;
  if (!result.ok()) return object("messages", box(save_failed_message(Front::window, result)));
  val out = state();
  out.set("messages", box(saved_message(Front::window, result)));
  return out;
}

}  // namespace quibor::web
