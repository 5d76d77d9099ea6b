/*
 * Decodes, exports and imports the textures of the open archive. Exports are const and go through
 * texture_png, which draws texels from bytes_ and the palette from the texture's record. An import
 * has two phases: plan_png and plan_import compare, encode and collect writes in an Edit without
 * touching the document, then apply_import hands that Edit to apply and measures the outcome.
 * Refusals and caught Failures travel back inside results, while a texture index out of range
 * throws PreconditionError. import_many repeats both phases for each item inside one Transaction.
 */
#include "editor/document.h"
#include "archive/utf8_path.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <utility>

#include "archive/file_io.h"
#include "archive/precondition.h"
#include "archive/text_format.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "editor/texts.h"
#include "exchange/indexed_layout.h"
#include "exchange/texture_import.h"

namespace quibor {

namespace {

using texts::str;

}  // namespace

std::string texture_file_name(std::size_t idx) {
  return "texture_" + zero_padded(idx, 2) + ".png";
}

const std::string& source_path(const Source& source) {
  // Works for each alternative of Source because each has a `path` member. The spelled-out
  // reference return type matters: a deduced one would return a copy, and the function would then
  // hand out a reference to a dead temporary.
  return std::visit([](const auto& s) -> const std::string& { return s.path; }, source);
}

const std::string& Document::path() const {
  // Static, so that the reference returned when no archive is open stays valid after the call.
  static const std::string NONE;
  return source_ ? source_path(*source_) : NONE;
}

// ---------------------------------------------------------------------------------------------
// Reading.

Outcome<RgbaImage> Document::decode(std::size_t texture) const {
  if (texture >= records_.size()) throw PreconditionError("decode: no texture " + std::to_string(texture));
  return decode(texture, records_[texture].pal_data);
}

Outcome<RgbaImage> Document::decode(std::size_t texture, ByteView pal_data) const {
  if (texture >= records_.size()) throw PreconditionError("decode: no texture " + std::to_string(texture));
  const TextureRecord& rec = records_[texture];
  // Only the palette comes from the caller; texels, format and lengths are still those of the
  // record, so a changed palette can be drawn without storing it.
  return decode_to_image(read_texel_area(bytes_, rec), pal_data, rec.tex_param, rec.tex_len, rec.pal_len,
                         rec.t44_len);
}

Outcome<TexturePng> Document::texture_png(std::size_t texture, PngKind kind) const {
  // Decoding comes first for the indexed kind too, so a texture the decoder refuses is refused
  // alike for both kinds.
  const auto image = decode(texture);
  if (!image) return image.refusal();
  if (kind == PngKind::indexed) {
    const TextureRecord& rec = records_[texture];
    if (const auto indexed = indexed_export_image(read_texel_area(bytes_, rec), rec.pal_data, rec)) {
      return TexturePng{encode_png_indexed(*indexed), true};
    }
  }
  // Reached for the rgba kind, and for the indexed kind when indexed_export_image gives nothing.
  // The false flag lets the exports list such a texture in rgba_only.
  return TexturePng{encode_png_rgba(*image), false};
}

ExportResult Document::export_png(std::size_t texture, const std::string& path, PngKind kind) const {
  try {
    const auto png = texture_png(texture, kind);
    if (!png) return ExportResult::refuse(png.refusal());
    write_whole_file(path, png->file);
    ExportResult done;
    done.path = path;
    done.texture = texture;
    done.files_written = 1;
    if (kind == PngKind::indexed && !png->indexed) done.rgba_only = {texture};
    return done;
  } catch (const Failure& e) {
    return ExportResult::fail(e.what());
  }
}

ExportResult Document::export_all(const std::string& folder, Sync sync, PngKind kind) const {
  ExportResult result;
  result.path = folder;
  try {
    make_folders(folder);
    // A refusal skips one texture and the loop goes on, whereas a Failure leaves the loop for the
    // handler below. The counts and lists gathered until then stay in the result, so files_written
    // is still right after a failure: if the third write throws, it says 2.
    for (std::size_t idx = 0; idx < records_.size(); ++idx) {
      const auto png = texture_png(idx, kind);
      if (!png) {
        result.notices.push_back(png.refusal());
        result.skipped.push_back(idx);
        continue;
      }
      // Each file is written without its own flush; the single sync_written after the loop covers
      // the folder.
      write_whole_file(join_path(folder, texture_file_name(idx)), png->file, Sync::later);
      if (kind == PngKind::indexed && !png->indexed) result.rgba_only.push_back(idx);
      ++result.files_written;
    }
    if (sync == Sync::now) sync_written(folder);
  } catch (const Failure& e) {
    result.status = CommandStatus::failed;
    result.failure = e.what();
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Imports.

void Document::plan_import(std::size_t texture, const SourceImage& src, const ImportOptions& options,
                           Edit& edit, ImportResult& result) const {
  const TextureRecord& rec = records_[texture];
  const TexParam param = parse_tex_param(rec.tex_param);
  const auto refuse = [&result](const Refusal& why) {
    result.status = CommandStatus::refused;
    result.refusal = why;
  };
  // Width and height must both match: a 64 x 32 texture refuses a 32 x 64 image although the
  // number of pixels is the same. The refusal carries the size and format the texture expects.
  if (src.rgba.width != param.width || src.rgba.height != param.height) {
    return refuse({RefusalKind::wrong_size, param.width, param.height, param.format});
  }
  const bool original = options.palette == ImportPalette::original_palette;
  // Read once, before anything is planned, and used both for reading the PNG's layout and for
  // telling whether the texels change.
  const Bytes current_texels = read_texel_area(bytes_, rec);
  // A PNG in the indexed export's layout says every texel: unchanged means no byte would change,
  // so an index moved between two slots of one colour still counts.
  const ByteView layout_palette = original ? ByteView(rec.pal_data_original) : ByteView(rec.pal_data);
  // An empty layout means the PNG is matched by its colours further down instead of having its
  // indices taken as they stand.
  auto layout = is_paletted(param.format) ? read_indexed_layout(src, rec, layout_palette, current_texels)
                                          : std::nullopt;
  // The original palette keeps indices only from a PNG drawn with that very palette.
  if (layout && original && layout->pal_data != rec.pal_data_original) layout.reset();
  // The two early exits below serve the new-palette mode only. With the original palette, an image
  // that looks the same may still have to bring back a palette edited since opening, so that mode
  // is left to the byte comparison near the end.
  if (layout && !original) {
    const bool same_texels =
        std::equal(current_texels.begin(), current_texels.end(), layout->texel_bytes.begin());
    // Texels and palette must both match. A PNG with the same indices but one changed palette
    // colour goes on and is imported.
    if (same_texels && layout->pal_data == rec.pal_data) {
      result.image_unchanged = true;
      return;
    }
  } else if (!original) {
    // Without a layout the comparison is between drawn images. A texture that cannot be decoded
    // has nothing to compare with, so the refusal becomes a notice and the import goes on.
    const auto current = decode(texture);
    if (!current) {
      result.notices.push_back(current.refusal());
    } else if (images_equal(&src.rgba, &*current)) {
      result.image_unchanged = true;
      return;
    }
  }

  // Stays empty when the import leaves the palette alone, as when a texture without palette is
  // encoded in the new-palette mode.
  std::optional<Bytes> new_pal;
  Bytes texels;
  if (layout) {
    texels = std::move(layout->texel_bytes);
    new_pal = std::move(layout->pal_data);
  } else if (!original && is_paletted(param.format)) {
    auto update = import_paletted_with_new_palette(src, rec, current_texels, options.diffusion);
    if (!update) return refuse(update.refusal());
    texels = std::move(update->texel_bytes);
    new_pal = std::move(update->pal_data);
    result.palette_reduction = update->reduction;
    result.indexed_fallback = update->by_colours;
  } else {
    // Two cases arrive here: the original palette without a usable layout, and a format that is
    // not paletted. The first matches against the palette as opened, not the one edited since,
    // because that palette is also what gets written back.
    const Bytes& match = original ? rec.pal_data_original : rec.pal_data;
    auto encoded = options.diffusion == ErrorDiffusion::off
                       ? encode_texels(src.rgba, rec.tex_param, rec.tex_len, match)
                       : encode_dithered(src.rgba, rec.tex_param, rec.tex_len, match);
    if (!encoded) return refuse(encoded.refusal());
    texels = std::move(*encoded);
    if (original) new_pal = rec.pal_data_original;
  }
  // An image that encodes to the bytes already there changes nothing: no write, no undo step.
  const bool same_palette = !new_pal || (*new_pal == rec.pal_data &&
                                         read_area(bytes_, rec.palette_start(), new_pal->size()) == *new_pal);
  // A new palette counts as the same only if it equals both the record's pal_data and the bytes at
  // palette_start, since an edit updates both. With no new palette, the texels alone decide.
  if (same_palette && read_area(bytes_, rec.texel_start(), texels.size()) == texels) {
    result.image_unchanged = true;
    return;
  }
  if (new_pal) {
    // The write takes a copy first, because the next line moves the palette out of new_pal. Both
    // entries are needed: one changes the archive's bytes, the other the record's pal_data.
    edit.writes.push_back({rec.palette_start(), *new_pal});
    edit.palettes.emplace_back(texture, std::move(*new_pal));
  }
  edit.writes.push_back({rec.texel_start(), std::move(texels)});
  edit.textures.push_back(texture);
}

namespace {

ImportResult import_failure(std::size_t texture, const ImportOptions& options, std::string why) {
  ImportResult failed = ImportResult::fail(std::move(why));
  failed.texture = texture;
  failed.original_palette = options.palette == ImportPalette::original_palette;
  return failed;
}

// Runs one import's planning, turning a Failure into a failed result that keeps the notices met.
template <class Plan>
ImportResult planned(std::size_t texture, const ImportOptions& options, Plan&& plan) {
  ImportResult result;
  result.texture = texture;
  result.original_palette = options.palette == ImportPalette::original_palette;
  try {
    // The plan fills `result` by reference, so notices added before a Failure can still be moved
    // into the failed result. That result is not ok, so apply_import drops whatever the Edit had
    // collected.
    plan(result);
  } catch (const Failure& e) {
    ImportResult failed = import_failure(texture, options, e.what());
    failed.notices = std::move(result.notices);
    return failed;
  }
  return result;
}

std::string import_step(const ImportOptions& options) {
  return str(options.palette == ImportPalette::original_palette ? texts::STEP_IMPORT_ORIGINAL
                                                                : texts::STEP_IMPORT_PNG);
}

}  // namespace

ImportResult Document::plan_png(std::size_t texture, const PngFile& png, const ImportOptions& options,
                                Edit& edit) const {
  // Checked outside planned(), so a wrong index reaches the caller as an exception and not as a
  // failed import.
  if (texture >= records_.size()) throw PreconditionError("import: no texture " + std::to_string(texture));
  return planned(texture, options, [&](ImportResult& result) {
    const PngInfo info = png.info();
    const TexParam param = parse_tex_param(records_[texture].tex_param);
    // The size is checked from the header, so a hostile file never gets its pixels decoded.
    if (info.width != param.width || info.height != param.height) {
      result.status = CommandStatus::refused;
      result.refusal = Refusal{RefusalKind::wrong_size, param.width, param.height, param.format};
      return;
    }
    plan_import(texture, png.image(), options, edit, result);
  });
}

void Document::apply_import(ImportResult& result, const PngFile& png, const std::string& step,
                            const Edit& edit) {
  // Refused and failed plans stop here, before any byte is written.
  if (!result.ok()) return;
  // An unchanged image skips apply, and so makes no undo step, yet still gets its quality measured
  // below. The decoding there must follow apply, as it has to show the texels just written.
  if (result.archive_changed()) apply(step, edit);
  // The image was decoded by the plan; the quality is measured from that decoding.
  if (const auto shown = decode(result.texture)) result.quality = measure_quality(png.image().rgba, *shown);
}

ImportResult Document::import_png(std::size_t texture, const std::string& png_path,
                                  const ImportOptions& options, std::string_view step) {
  if (texture >= records_.size()) throw PreconditionError("import: no texture " + std::to_string(texture));
  Bytes file;
  try {
    // Only the read is guarded here: a file that cannot be read ends the import before a plan
    // exists. A Failure met while planning is turned into a result by planned().
    file = read_whole_file(png_path);
  } catch (const Failure& e) {
    return import_failure(texture, options, e.what());
  }
  return import_png(texture, PngFile(file), options, step);
}

ImportResult Document::import_png(std::size_t texture, ByteView png_file, const ImportOptions& options,
                                  std::string_view step) {
  return import_png(texture, PngFile(png_file), options, step);
}

ImportResult Document::import_png(std::size_t texture, const PngFile& png, const ImportOptions& options,
                                  std::string_view step) {
  Edit edit;
  ImportResult result = plan_png(texture, png, options, edit);
  // An empty step name selects the default for the palette mode, so a caller names the step only
  // to override it.
  apply_import(result, png, step.empty() ? import_step(options) : std::string(step), edit);
  return result;
}

std::vector<ImportResult> Document::import_many(const std::vector<ImportItem>& items,
                                                const ImportOptions& options) {
  std::vector<ImportResult> results;
  // Each import sees the ones before it; together they make one step.
  const Transaction step(*this, str(texts::STEP_IMPORT_ALL));
  for (const ImportItem& item : items) {
    if (item.texture >= records_.size())
      throw PreconditionError("import: no texture " + std::to_string(item.texture));
    Bytes file;
    try {
      file = read_whole_file(item.png_path);
    } catch (const Failure& e) {
      // An unreadable file still adds a result, which keeps results in step with items: the result
      // at index 2 belongs to the item at index 2.
      results.push_back(import_failure(item.texture, options, e.what()));
      continue;
    }
    const PngFile png(file);
    Edit edit;
    // The result is stored first and completed in place through results.back(). Applying it before
    // the next turn of the loop matters when two items name the same texture, as the second is
    // then compared with what the first left.
    results.push_back(plan_png(item.texture, png, options, edit));
    apply_import(results.back(), png, str(texts::STEP_IMPORT_ALL), edit);
  }
  return results;
}

}  // namespace quibor
