#pragma once
// The open archive and every operation on it. Operations take their inputs as parameters and
// return their own result (results.h) or an Outcome; they never ask and never show. Bad input (a file that
// cannot be read or written, a broken archive, a PNG that is not one) comes back as a failed
// result carrying the sentence for a person; a refusal (a wrong size, no palette, a texture the
// decoder cannot show) as a refused result; only a broken precondition (a caller's bug) throws
// PreconditionError. A result that is not done leaves the document exactly as it was, the
// unsaved state and the undo history included.
//
// Contracts, in short (details at each declaration):
//   open / open_member / open_bytes   path or bytes in; done with textures_loaded, or failed.
//   save                              writes the archive (a NARC member: the whole NARC; in a ROM
//                                     image: the whole ROM image) to a path.
//   decode                            the RGBA image of texture i, as the preview shows it.
//   set_slot_colors, set_palette,
//   copy_palette, recolor             palette slots; colours are 8-bit RGB stored as RGB555.
//   import_png, import_many                            a PNG into a texture (new or original palette,
//   dithered or
//                                     not); import_many is one undo step.
//   export_png, export_all            PNG files of the textures; change nothing.
//   undo / redo                       one step back or forward, exactly.
// Texture numbers are indices into records(); slots are palette entries (two bytes each).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/archive.h"
#include "archive/narc.h"
#include "archive/rom_image.h"
#include "archive/workspace.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/results.h"
#include "exchange/dither.h"
#include "exchange/png_io.h"
#include "exchange/recolor.h"

namespace quibor {

// Where the open archive came from, and so what Save writes. A new kind of container joins as
// one more alternative; Save and the path read each.
struct FileSource {
  std::string path;
};
// Member `member` of the NARC at `path`: Save writes this NARC whole, with the member as edited.
struct NarcMemberSource {
  std::string path;
  std::shared_ptr<const Container> narc;  // as read at open, shared with every other opening of it
  std::size_t member = 0;
};
// Particle archive `where` (a file, or a member of a NARC file) of the ROM image at `path`:
// Save writes this ROM image whole, with only the bytes of that file or member as edited.
struct RomArchiveSource {
  std::string path;
  std::shared_ptr<const Container> rom;  // as read at open
  RomArchive where;
};
using Source = std::variant<FileSource, NarcMemberSource, RomArchiveSource>;

// The archive a source names inside its container: "3" for a NARC member, "a/0/2/9#12" in a ROM
// image, "" for a plain file.
std::string archive_key(const Source& source);

// The file a source was read from.
const std::string& source_path(const Source& source);

// The file export_all writes texture `idx` to: "texture_03.png", "texture_123.png".
std::string texture_file_name(std::size_t idx);

// A new colour for one palette slot of one texture.
struct SlotColor {
  std::size_t texture = 0;
  std::size_t slot = 0;
  RgbTriple color;
};

// How an import matches the image.
enum class ImportPalette {
  new_palette,       // a paletted texture takes the PNG's palette or a median-cut one
  original_palette,  // every texture is matched against, and gets back, its palette as opened
};

struct ImportOptions {
  ImportPalette palette = ImportPalette::new_palette;
  ErrorDiffusion diffusion = ErrorDiffusion::off;
};

// One texture of an import of many.
struct ImportItem {
  std::size_t texture = 0;
  std::string png_path;
};

// How an export writes a texture: RGBA, or indexed with the texture's palette and its texel
// indices as they stand (indexed_layout.h); a texture without palette is RGBA either way.
enum class PngKind { rgba, indexed };

// The PNG file of one texture, and whether it came out indexed.
struct TexturePng {
  Bytes file;
  bool indexed = false;
};

// The undo history's cap; the oldest steps go first when either is passed.
inline constexpr std::size_t MAX_UNDO_STEPS = 256;
inline constexpr std::uint64_t MAX_UNDO_BYTES = 64ull << 20;

class Document {
 public:
  // Containers are read through `workspace`, which other documents of the process may share.
  explicit Document(std::shared_ptr<Workspace> workspace = std::make_shared<Workspace>())
      : workspace_(std::move(workspace)) {}
  Workspace& workspace() { return *workspace_; }
  const std::shared_ptr<Workspace>& shared_workspace() const { return workspace_; }

  // --- State. Before the first open everything is empty and is_open() is false.
  bool is_open() const { return source_.has_value(); }
  const Bytes& bytes() const { return bytes_; }
  const std::vector<TextureRecord>& records() const { return records_; }
  const std::optional<Source>& source() const { return source_; }
  // The path of the open archive (a NARC member: the NARC's), or "" when none is open.
  const std::string& path() const;
  // The bytes differ from the state last opened or saved (undo back to that state clears it).
  bool unsaved() const { return !saved_at_ || *saved_at_ != position_; }
  // Bumped by every open, so a window can tell a swatch of an older archive from a current one.
  std::uint64_t generation() const { return generation_; }

  // --- Open. On success the document is replaced whole (history emptied, nothing unsaved) and
  // the result is done with textures_loaded; on failure (unreadable file, scan error, a NARC
  // member that is missing or no particle archive) it is failed with the sentence, and the
  // document, the open archive included, is untouched.
  // The archive `where` names: a plain file (no NARC probing), member N of a NARC, a file or
  // member inside a ROM image. A NARC or ROM image is read through the workspace, so opening
  // another of its archives reads it no more. Failed for a file or layout that does not read, a
  // member or path it lacks, or one that is no particle archive.
  OpenResult open(const Location& where);
  // The same in a container already read (a chooser listed it). Inside a Transaction, another
  // archive of the container open now joins the document instead: the edits of the one open so
  // far are kept (Save writes them with the rest), the history stays, and an archive edited
  // before in the transaction comes back as it was left.
  OpenResult open_in(std::shared_ptr<const Container> container, Location where);
  // The file at `path` as a plain archive; member `member` of the NARC at `path`; the particle
  // archive `operand` names ("a/0/2/9#12") in the ROM image at `path`.
  OpenResult open(const std::string& path);
  OpenResult open_member(const std::string& path, std::size_t member);
  OpenResult open_rom_archive(const std::string& path, const std::string& operand);
  // Bytes already read, from `source`.
  OpenResult open_bytes(Source source, Bytes data);

  // --- Grouped steps: every change made while a Transaction lives is one undo step named as the
  // outermost one (Tiled's macros, Aseprite's Tx); transactions nest. Undo and redo are not
  // taken inside one.
  class Transaction {
   public:
    Transaction(Document& doc, std::string name);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Document& doc_;
  };

  // Why the open archive could not be put back into its container as it is now (a file inside a
  // ROM image that grew or shrank), in the writer's words; nothing when it can.
  std::optional<std::string> misfit() const;

  // --- Save to `path`: the archive, or the whole NARC or ROM image it lies in (a ROM image is
  // written in place: an archive that grew is failed with the writer's sentence). Refused no_archive
  // when none is open; failed with the writer's sentence (it names the path and the reason),
  // nothing else changed; done: unsaved() is false. The source is kept: a later save of the
  // same kind writes the same way. A save over the file the archive was read from, changed by
  // another program since (its identity, size or time of change), writes nothing: failed, with
  // changed_on_disk set.
  SaveResult save(const std::string& path);
  // The file save() writes: the archive's bytes, or the whole NARC or ROM image it lies in with
  // the archive as edited (so a caller can open the next member with this one's edits kept).
  // Empty when none is open. Throws Failure for an archive that grew inside a ROM image.
  Bytes saved_file() const;

 private:
  // The bytes of the archives edited in a ROM image, each where it lies in the image, for a save
  // over the image itself. Throws Failure for an archive that grew.
  std::vector<FilePart> edited_rom_parts(const RomArchiveSource& rom) const;

 public:
  // --- The image of texture `texture` with its current palette, as the preview and exports show
  // it. Refused as the decoder refuses (compressed_4x4), too_large past the size limit.
  // Precondition: texture < records().size().
  Outcome<RgbaImage> decode(std::size_t texture) const;
  // The same drawn with `pal_data` in place of the texture's palette (a preview of a change).
  Outcome<RgbaImage> decode(std::size_t texture, ByteView pal_data) const;

  // --- Palette changes. A colour is stored as the colour chooser stores it (RGB555, bit 15
  // clear); a slot that already shows its new colour keeps its bytes, bit 15 too. Refused
  // no_such_texture or no_such_slot, nothing changed, when a texture or slot does not exist. Done with
  // the slots changed per texture (one undo step when there are any).
  // "Colour edit". With SameColor::rewrite every slot is written, as a swatch edit writes it.
  enum class SameColor { keep_bytes, rewrite };
  PaletteResult set_slot_colors(const std::vector<SlotColor>& colors, SameColor same = SameColor::keep_bytes);
  // Slots 0..n-1 of `texture` set to `colors` ("Set palette"); more colours than slots: no_such_slot.
  PaletteResult set_palette(std::size_t texture, const PaletteRgb& colors);
  // The colours of texture `from` into the first slots of `to`, as many as both hold ("Copy
  // palette"); or colours the caller read elsewhere (another archive), as many as `to` holds.
  // `offered` in the result is the number of colours the donor had.
  PaletteResult copy_palette(std::size_t to, std::size_t from);
  PaletteResult copy_palette(std::size_t to, const PaletteRgb& colors);
  // recolor_palette on each of `textures` (all when empty or options.all_textures), skipping slot
  // 0 where it is drawn clear (PLTT4/16/256 with the flag) and textures without a palette. One
  // undo step "Recolour". Refused no_such_texture when a texture does not exist.
  RecolorResult recolor(const std::vector<std::size_t>& textures, const RecolorOptions& options);
  // The pal_data recolor would give texture `texture`; its own for a texture it skips.
  // Precondition: texture < records().size().
  Bytes recolored_palette(std::size_t texture, const RecolorOptions& options) const;

  // --- Import the PNG at `png_path` into `texture`. Refused wrong_size (checked from the header,
  // before any pixel is decoded), no_palette, or the encoder's no_texel_layout (NONE, COMP4x4);
  // failed with the sentence for a file that cannot be read or is no PNG, or a texture too
  // large. With a new palette, an image equal to the texture's decoding is done with
  // image_unchanged and nothing written; a decoder refusal met by that comparison is a notice.
  // So is, with either palette, an image that encodes to the bytes already there: no undo step.
  // Done with the quality it comes out at, palette_reduction and indexed_fallback: one undo step,
  // "Import PNG" or "Import (Original Palette)".
  // Precondition: texture < records().size().
  // A `step` names the undo step in place of those two.
  ImportResult import_png(std::size_t texture, const std::string& png_path, const ImportOptions& options,
                          std::string_view step = {});
  // The same for the bytes of a PNG file read already (standard input, a page's upload); the
  // path entry reads the file and goes on here, so both import alike.
  ImportResult import_png(std::size_t texture, ByteView png_file, const ImportOptions& options,
                          std::string_view step = {});
  // The same for a PNG whose decoding the caller shares (it compares or measures from it too).
  ImportResult import_png(std::size_t texture, const PngFile& png, const ImportOptions& options,
                          std::string_view step = {});
  // Each item as import_png, all changes together as one undo step "Import all". Gives one
  // result per item, in order; a refused or failed item changes nothing of its own and the
  // others go on.
  std::vector<ImportResult> import_many(const std::vector<ImportItem>& items, const ImportOptions& options);

  // --- Exports; none changes the document. texture_png gives the PNG of texture `texture`
  // (which must exist) as export_png writes it: refused as decode refuses, failed for an image
  // that cannot be encoded. export_png writes it to `path`:
  // done with files_written 1; refused as decode refuses; failed with the writer's sentence.
  // export_all makes `folder` (parents too) and writes every texture the decoder shows as
  // texture_NN.png; the others are notices, and their numbers are in `skipped`, in the same order. Done with
  // files_written; failed with the sentence at the first folder or file that cannot be written (files_written
  // says how many were). The files reach the disk with one flush at the end; with Sync::later
  // not even that, for a caller that exports many archives and flushes once (sync_written).
  // With PngKind::indexed, `rgba_only` lists the textures written as RGBA all the same.
  Outcome<TexturePng> texture_png(std::size_t texture, PngKind kind) const;
  ExportResult export_png(std::size_t texture, const std::string& path, PngKind kind = PngKind::rgba) const;
  ExportResult export_all(const std::string& folder, Sync sync = Sync::now,
                          PngKind kind = PngKind::rgba) const;

  // --- Undo and redo: exact, bytes and records. Done with step (its name) and
  // textures_changed; refused no_step when there is none.
  bool can_undo() const { return position_ > 0; }
  bool can_redo() const { return position_ < history_.size(); }
  // The name of the step undo or redo would take ("Import PNG"), or "" when there is none.
  std::string undo_name() const;
  std::string redo_name() const;
  StepResult undo();
  StepResult redo();

 private:
  // One write of a change: where, the bytes before (only those inside the buffer then) and after.
  struct Range {
    std::uint64_t pos = 0;
    Bytes before;
    Bytes after;
  };
  struct PaletteChange {
    std::size_t texture = 0;
    Bytes before;
    Bytes after;
  };
  // What one step did to one archive of the container (archive_key names it).
  struct Part {
    std::string archive;
    std::uint64_t size_before = 0;
    std::vector<Range> ranges;
    std::vector<PaletteChange> palettes;
    std::vector<std::size_t> textures;
  };
  struct Change {
    std::string name;
    std::vector<Part> parts;
    std::uint64_t weight() const;
  };
  // An archive of the open container edited before another was opened in a transaction.
  struct Kept {
    Source source;
    Bytes bytes;
  };
  // What an operation wants written: byte writes, and the new pal_data of textures.
  struct Edit {
    struct Write {
      std::uint64_t pos = 0;
      Bytes bytes;
    };
    std::vector<Write> writes;
    std::vector<std::pair<std::size_t, Bytes>> palettes;
    std::vector<std::size_t> textures;
  };

  // The one place every change goes through: writes the bytes, sets the records' pal_data,
  // records the step for undo (dropping any redo) and so sets the unsaved state.
  // Inside a Transaction the change joins the transaction's step.
  void apply(const std::string& name, const Edit& edit);
  void trim_history();
  // The bytes of the archive `archive` names: the open one's, or those kept of another.
  Bytes& bytes_of(const std::string& archive);
  // Another archive of the open container, as open_in inside a transaction opens it.
  OpenResult switch_to(Source source, Bytes data);
  // `opened` of an archive of `container`, whose file's version the document then keeps.
  OpenResult opened_from(const Container& container, OpenResult opened);
  // The slot writes of set_slot_colors, added to `edit`; the slots changed, per texture.
  std::vector<TextureSlots> slot_writes(const std::vector<SlotColor>& colors, SameColor same,
                                        Edit& edit) const;
  PaletteResult apply_slots(const std::string& name, const std::vector<SlotColor>& colors,
                            SameColor same = SameColor::keep_bytes);
  // One import's writes into `edit`; `result` (done, on the texture) gets its notices as they
  // are met and becomes the result that ends it. Throws for bad input.
  void plan_import(std::size_t texture, const SourceImage& image, const ImportOptions& options, Edit& edit,
                   ImportResult& result) const;
  // A planned import's change, as one undo step named `step`, and the quality it comes out at.
  void apply_import(ImportResult& result, const PngFile& png, const std::string& step, const Edit& edit);
  ImportResult plan_png(std::size_t texture, const PngFile& png, const ImportOptions& options,
                        Edit& edit) const;

  std::shared_ptr<Workspace> workspace_;
  Bytes bytes_;
  std::vector<TextureRecord> records_;
  std::optional<Source> source_;
  // The source's file as this document last read or wrote it; none for bytes from elsewhere.
  std::optional<FileVersion> file_version_;
  std::uint64_t generation_ = 0;
  std::vector<Change> history_;
  std::size_t position_ = 0;                 // steps of history_ applied
  std::optional<std::size_t> saved_at_ = 0;  // the position last opened or saved; none when gone
  std::map<std::string, Kept> kept_;         // by archive_key
  std::size_t transaction_depth_ = 0;
  std::string transaction_name_;
  bool transaction_step_ = false;  // the transaction's step is in the history
};

}  // namespace quibor
