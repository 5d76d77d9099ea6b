#pragma once
// What an operation did, for the code that called it: each operation has its own result, with
// the ending every result shares. Callers (the window, the command line, the page) read this,
// never a message text; the texts are made from it by the reporter (report.h).
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "archive/location.h"
#include "codec/outcome.h"
#include "editor/quality.h"
#include "exchange/texture_import.h"

namespace quibor {

// The editor's own reasons to refuse a command, beside the codec's refusals of a texture.
enum class CommandRefusal {
  no_archive,    // nothing to save: no archive is open
  no_textures,   // the open archive holds no texture
  no_selection,  // no texture is selected
  stale_swatch,  // a swatch of an archive no longer open, of a row no longer selected, or past the last slot
  no_such_texture,  // a texture number past the archive's last texture
  no_such_slot,     // a slot past the texture's palette, or more colours than it has slots
  no_step,          // nothing to undo or to redo
};

// Why a command was refused: the codec's refusal of a texture, or the editor's own.
using Refused = std::variant<Refusal, CommandRefusal>;

enum class CommandStatus {
  done,       // ran to its end
  cancelled,  // a dialog was cancelled (window commands only); nothing changed
  refused,    // `refusal` says why; nothing changed
  failed,     // `failure` holds the sentence for a person; what it leaves is the command's to say
};

// How an operation ended.
struct Ending {
  CommandStatus status = CommandStatus::done;
  std::optional<Refused> refusal;  // set when refused
  std::string failure;             // set when failed: the error's own sentence
  // Refusals met on the way that did not stop it, in order: the decoder's refusal of a texture
  // that an export skipped or that an import could not compare.
  std::vector<Refusal> notices;

  bool ok() const { return status == CommandStatus::done; }
  bool same_ending(const Ending& o) const {
    return status == o.status && refusal == o.refusal && failure == o.failure && notices == o.notices;
  }
};

// The ending's makers for result R: R::refuse(why), R::fail(sentence), R::cancel(), and R::ended
// for the same ending as another result (a window command giving back what a step before it met).
template <class R>
struct Ends : Ending {
  static R refuse(const Refused& why) {
    R r;
    r.status = CommandStatus::refused;
    r.refusal = why;
    return r;
  }
  static R refuse(const Refusal& why) { return refuse(Refused(why)); }
  static R refuse(CommandRefusal why) { return refuse(Refused(why)); }
  static R fail(std::string why) {
    R r;
    r.status = CommandStatus::failed;
    r.failure = std::move(why);
    return r;
  }
  static R cancel() {
    R r;
    r.status = CommandStatus::cancelled;
    return r;
  }
  static R ended(const Ending& as) {
    R r;
    static_cast<Ending&>(r) = as;
    return r;
  }
  // Results of one operation compare; those of two never do (a test would compare endings only).
  friend bool operator==(const Ends& a, const Ends& b) { return a.same_ending(b); }
};

// What an open did: the textures of the archive now open.
struct OpenResult : Ends<OpenResult> {
  std::size_t textures_loaded = 0;
  friend bool operator==(const OpenResult&, const OpenResult&) = default;
};

// What a save wrote: the file, and what it holds (an archive, or the NARC or ROM image it lies in).
struct SaveResult : Ends<SaveResult> {
  std::string path;
  FileKind kind = FileKind::plain;
  // Failed because another program changed the file at `path` since it was read: nothing written.
  bool changed_on_disk = false;
  friend bool operator==(const SaveResult&, const SaveResult&) = default;
};

// What an undo or redo did: the step's name and the textures it touched, the ones its operation
// named first.
struct StepResult : Ends<StepResult> {
  std::string step;
  std::vector<std::size_t> textures_changed;
  friend bool operator==(const StepResult&, const StepResult&) = default;
};

// What an export wrote: PNG files into `path` (a file, or export_all's folder), and the textures
// it left out or wrote as RGBA all the same.
struct ExportResult : Ends<ExportResult> {
  std::string path;
  std::optional<std::size_t> texture;  // export_png: the texture written
  std::size_t files_written = 0;
  // export_all: the textures the decoder refused, one for each notice, in the same order
  std::vector<std::size_t> skipped;
  // An indexed export: the textures written as RGBA all the same, having no palette.
  std::vector<std::size_t> rgba_only;
  friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

// What an import of a PNG into a texture did.
struct ImportResult : Ends<ImportResult> {
  std::size_t texture = 0;
  bool original_palette = false;  // matched against the texture's palette as opened
  // The texture already showed the image, or it encodes to the bytes already there: nothing
  // was written and no undo step recorded.
  bool image_unchanged = false;
  // How close the texture, decoded again, comes to the image; nothing when the import was not
  // done or the decoder refuses the texture.
  std::optional<Quality> quality;
  // A new palette smaller than the image's colours: how they were reduced.
  std::optional<PaletteReduction> palette_reduction;
  // An indexed PNG whose own indices would lose a colour: why it went by colours.
  std::optional<IndexedFallback> indexed_fallback;

  bool archive_changed() const { return ok() && !image_unchanged; }
  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

// The slots of one texture whose bytes a palette change wrote, in order.
struct TextureSlots {
  std::size_t texture = 0;
  std::vector<std::size_t> written;
  friend bool operator==(const TextureSlots&, const TextureSlots&) = default;
};

// What a palette change (a slot colour, a palette set or copied) did.
struct PaletteResult : Ends<PaletteResult> {
  std::size_t texture = 0;            // set_palette, copy_palette: the texture set
  std::size_t palette_slots = 0;      // its palette slots
  std::size_t colors = 0;             // the colours written into its first slots
  std::size_t offered = 0;            // the colours the source had (copy_palette: the donor's slots)
  std::vector<TextureSlots> changed;  // each texture whose bytes changed, in index order

  std::size_t slots_changed() const {
    return std::accumulate(changed.begin(), changed.end(), std::size_t{0},
                           [](std::size_t n, const TextureSlots& t) { return n + t.written.size(); });
  }
  std::vector<std::size_t> textures_changed() const {
    std::vector<std::size_t> out;
    for (const TextureSlots& t : changed) out.push_back(t.texture);
    return out;
  }
  bool archive_changed() const { return !changed.empty(); }
  friend bool operator==(const PaletteResult&, const PaletteResult&) = default;
};

// One texture a recolour took.
struct RecoloredTexture {
  std::size_t texture = 0;
  bool skipped = false;                    // it has no palette, so it was left alone
  std::vector<std::size_t> changed_slots;  // in order
  friend bool operator==(const RecoloredTexture&, const RecoloredTexture&) = default;
};

// What a recolour did.
struct RecolorResult : Ends<RecolorResult> {
  // Every texture it took, in the order asked (all of them: in index order); empty when refused.
  std::vector<RecoloredTexture> textures;
  // One per entry of RecolorOptions::map: whether a slot it changed showed that colour.
  std::vector<bool> mappings_found;

  std::size_t slots_changed() const {
    std::size_t n = 0;
    for (const RecoloredTexture& t : textures) n += t.changed_slots.size();
    return n;
  }
  // The textures whose bytes changed, in index order.
  std::vector<std::size_t> textures_changed() const;
  bool archive_changed() const { return slots_changed() > 0; }
  friend bool operator==(const RecolorResult&, const RecolorResult&) = default;
};

inline std::vector<std::size_t> RecolorResult::textures_changed() const {
  std::vector<std::size_t> out;
  for (const RecoloredTexture& t : textures)
    if (!t.changed_slots.empty()) out.push_back(t.texture);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace quibor
