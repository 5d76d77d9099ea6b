// The one change path, the undo history and its grouped steps.
#include <algorithm>
#include <utility>

#include "archive/precondition.h"
#include "editor/document.h"

namespace quibor {

namespace {

// Sorting first lets std::unique drop every repeat: {5, 2} joined by {2, 7} becomes {2, 5, 7}.
void add_textures(std::vector<std::size_t>& into, const std::vector<std::size_t>& more) {
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

}  // namespace

// Tells apart the archives of one container; kept_ and the parts of a step are matched by it.
// Member 12 of a NARC gives "12", a ROM archive its operand, and a plain file an empty string.
std::string archive_key(const Source& source) {
  if (const auto* narc = std::get_if<NarcMemberSource>(&source)) return std::to_string(narc->member);
  if (const auto* rom = std::get_if<RomArchiveSource>(&source)) return rom->where.operand;
  return {};
}

// Palettes are held whole on both sides, so a two-byte edit of a 32-byte palette weighs 2 + 2 + 32
// + 32 = 68 bytes.
std::uint64_t Document::Change::weight() const {
  std::uint64_t total = 0;
  for (const Part& part : parts) {
    for (const auto& r : part.ranges) total += r.before.size() + r.after.size();
    for (const auto& p : part.palettes) total += p.before.size() + p.after.size();
  }
  return total;
}

Document::Transaction::Transaction(Document& doc, std::string name) : doc_(doc) {
  // Only the outermost transaction sets the name; a nested one just raises the depth, so its
  // changes fall into the same step.
  if (doc_.transaction_depth_++ == 0) {
    doc_.transaction_name_ = std::move(name);
    doc_.transaction_step_ = false;
  }
}

Document::Transaction::~Transaction() {
  // Trimming waits for the outermost end, so that the step being built is weighed whole.
  if (--doc_.transaction_depth_ > 0) return;
  doc_.transaction_step_ = false;
  doc_.trim_history();
}

void Document::apply(const std::string& name, const Edit& edit) {
  Part part;
  part.archive = source_ ? archive_key(*source_) : std::string();
  part.size_before = bytes_.size();
  part.textures = edit.textures;
  for (const auto& w : edit.writes) {
    if (w.bytes.empty()) continue;
    // A write at or past the end lands at the end (write_bytes): record where it really goes.
    const std::uint64_t pos = std::min<std::uint64_t>(w.pos, bytes_.size());
    // The old bytes must be read before the write. The position is clamped anew for each write, so
    // two appends of 4 bytes, both asked for at 200 in a 100-byte archive, are recorded at 100 and
    // 104.
    part.ranges.push_back({pos, read_area(bytes_, pos, w.bytes.size()), w.bytes});
    write_bytes(bytes_, pos, w.bytes);
  }
  for (const auto& [idx, pal] : edit.palettes) {
    part.palettes.push_back({idx, records_[idx].pal_data, pal});
    records_[idx].pal_data = pal;
  }
  if (transaction_step_) {
    // A later change of one transaction joins its step, after the ones before it.
    Change& step = history_.back();
    // Only the last part can take the change, so edits to A, B and A again stay three parts in
    // order. A joined part keeps its first size_before, the size undo has to return to.
    if (!step.parts.empty() && step.parts.back().archive == part.archive) {
      Part& last = step.parts.back();
      for (auto& r : part.ranges) last.ranges.push_back(std::move(r));
      for (auto& p : part.palettes) last.palettes.push_back(std::move(p));
      add_textures(last.textures, part.textures);
    } else {
      step.parts.push_back(std::move(part));
    }
    return;
  }
  // A new step drops the steps that were undone; the saved state may go with them.
  history_.resize(position_);
  if (saved_at_ && *saved_at_ > position_) saved_at_.reset();
  history_.push_back({transaction_depth_ > 0 ? transaction_name_ : name, {}});
  history_.back().parts.push_back(std::move(part));
  ++position_;
  if (transaction_depth_ > 0) {
    transaction_step_ = true;
  } else {
    trim_history();
  }
}

void Document::trim_history() {
  std::uint64_t total = 0;
  for (const auto& c : history_) total += c.weight();
  // The newest step always stays, however large.
  while (history_.size() > 1 && (history_.size() > MAX_UNDO_STEPS || total > MAX_UNDO_BYTES)) {
    total -= history_.front().weight();
    history_.erase(history_.begin());
    // Both positions count from the oldest step, so they shift down with it. A saved state of 0
    // lay before the dropped step and can no longer be reached, so it becomes empty.
    --position_;
    if (saved_at_) saved_at_ = *saved_at_ == 0 ? std::nullopt : std::optional<std::size_t>(*saved_at_ - 1);
  }
}

std::string Document::undo_name() const {
  return can_undo() ? history_[position_ - 1].name : std::string();
}

std::string Document::redo_name() const {
  return can_redo() ? history_[position_].name : std::string();
}

Bytes& Document::bytes_of(const std::string& archive) {
  // The open archive comes first because its current bytes are in bytes_; switch_to takes its
  // entry out of kept_.
  if (source_ && archive == archive_key(*source_)) return bytes_;
  const auto it = kept_.find(archive);
  if (it == kept_.end()) throw PreconditionError("history: archive " + archive + " is neither open nor kept");
  return it->second.bytes;
}

StepResult Document::undo() {
  if (!can_undo()) return StepResult::refuse(CommandRefusal::no_step);
  if (transaction_depth_ > 0) throw PreconditionError("undo inside a transaction");
  // position_ counts the steps in effect: at 3 of 5, undo takes index 2 and leaves 2, while redo
  // takes index 3 and leaves 4.
  const Change& change = history_[--position_];
  const std::string open = source_ ? archive_key(*source_) : std::string();
  std::vector<std::size_t> textures;
  for (auto part = change.parts.rbegin(); part != change.parts.rend(); ++part) {
    Bytes& bytes = bytes_of(part->archive);
    // Backwards, so that overlapping writes unwind: a slot that went from A to B to C gets B back,
    // then A.
    for (auto r = part->ranges.rbegin(); r != part->ranges.rend(); ++r) write_bytes(bytes, r->pos, r->before);
    // Writing old bytes back cannot shorten an archive that grew; this cut does, say from 108 to
    // 100.
    bytes.resize(static_cast<std::size_t>(part->size_before));
    // Another archive's records are read again from its bytes when it is opened.
    if (part->archive != open) continue;
    for (auto p = part->palettes.rbegin(); p != part->palettes.rend(); ++p)
      records_[p->texture].pal_data = p->before;
    if (textures.empty()) {
      textures = part->textures;  // as the operation gave them
    } else {
      add_textures(textures, part->textures);
    }
  }
  StepResult result;
  result.step = change.name;
  result.textures_changed = std::move(textures);
  return result;
}

StepResult Document::redo() {
  if (!can_redo()) return StepResult::refuse(CommandRefusal::no_step);
  if (transaction_depth_ > 0) throw PreconditionError("redo inside a transaction");
  const Change& change = history_[position_++];
  const std::string open = source_ ? archive_key(*source_) : std::string();
  std::vector<std::size_t> textures;
  for (const Part& part : change.parts) {
    Bytes& bytes = bytes_of(part.archive);
    // Forwards, in the order first applied. No resize is needed, since the writes grow the archive
    // again themselves.
    for (const auto& r : part.ranges) write_bytes(bytes, r.pos, r.after);
    if (part.archive != open) continue;
    for (const auto& p : part.palettes) records_[p.texture].pal_data = p.after;
    if (textures.empty()) {
      textures = part.textures;
    } else {
      add_textures(textures, part.textures);
    }
  }
  StepResult result;
  result.step = change.name;
  result.textures_changed = std::move(textures);
  return result;
}

}  // namespace quibor
