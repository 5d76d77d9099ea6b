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

// Runs `body`, turning a Failure (bad input) into a failed result; anything else is a bug and
// goes on up.
template <class Body>
CommandResult guarded(Body&& body) {
  try {
    return body();
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
}

using texts::str;

// The archive written into the ROM image in place (no second copy of a large image), then the
// image written out; a failed write puts the bytes it replaced back.
void save_into_rom(RomArchiveSource& rom, const Bytes& archive, const std::string& path) {
  const ByteView current = rom_archive_bytes(rom.image, rom.layout, rom.where);
  const Bytes before(current.begin(), current.end());
  const auto begin = static_cast<std::uint64_t>(current.data() - rom.image.data());
  write_rom_archive(rom.image, rom.layout, rom.where, archive);
  try {
    // Saved over itself, the image gets only the archive's changed bytes; elsewhere it is new.
    const auto target = file_identity(path);
    if (target && target == file_identity(rom.path)) {
      write_changed_ranges(path, rom.image, {{begin, begin + current.size()}});
    } else {
      write_whole_file(path, rom.image);
    }
  } catch (...) {
    write_rom_archive(rom.image, rom.layout, rom.where, before);
    throw;
  }
}

}  // namespace

std::string texture_file_name(std::size_t idx) {
  return "texture_" + zero_padded(idx, 2) + ".png";
}

const std::string& source_path(const Source& source) {
  return std::visit([](const auto& s) -> const std::string& { return s.path; }, source);
}

const std::string& Document::path() const {
  static const std::string NONE;
  return source_ ? source_path(*source_) : NONE;
}

// ---------------------------------------------------------------------------------------------
// Open and save.

CommandResult Document::open(const std::string& path) {
  Bytes data;
  try {
    data = read_whole_file(path);
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
  return open_bytes(FileSource{path}, std::move(data));
}

CommandResult Document::open_member(const std::string& path, std::size_t member) {
  Bytes file;
  std::optional<Narc> layout;
  try {
    file = read_whole_file(path);
    layout = read_narc(file);
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
  return open_member(path, std::move(file), std::move(*layout), member);
}

CommandResult Document::open_member(const std::string& path, Bytes file, Narc layout, std::size_t member) {
  const std::size_t count = layout.members.size();
  if (member >= count) {
    return CommandResult::fail(
        texts::fill(texts::NO_SUCH_MEMBER, {counted(count, "member"), std::to_string(member)}));
  }
  Bytes data = narc_member(file, layout, member);
  // Members that are no particle archive are never opened, so never written.
  if (!is_particle_archive(data)) {
    return CommandResult::fail(texts::fill(texts::NOT_A_PARTICLE_ARCHIVE, {std::to_string(member)}));
  }
  return open_bytes(NarcMemberSource{path, std::move(file), std::move(layout), member}, std::move(data));
}

CommandResult Document::open_rom_archive(const std::string& path, Bytes image, RomImage layout,
                                         RomArchive where) {
  Bytes data;
  try {
    const ByteView bytes = rom_archive_bytes(image, layout, where);
    data.assign(bytes.begin(), bytes.end());
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
  // Files that are no particle archive are never opened, so never written.
  if (!is_particle_archive(data)) {
    const bool narc = !where.member && begins_with_narc(data);
    return CommandResult::fail(
        texts::fill(narc ? texts::ROM_NARC_NEEDS_MEMBER : texts::ROM_FILE_NOT_PARTICLE_ARCHIVE,
                    {where.operand, where.operand}));
  }
  return open_bytes(RomArchiveSource{path, std::move(image), std::move(layout), std::move(where)},
                    std::move(data));
}

CommandResult Document::open_rom_archive(const std::string& path, const std::string& operand) {
  Bytes image;
  RomImage layout;
  RomArchive where;
  try {
    image = read_whole_file(path);
    layout = read_rom_image(image);
    where = find_rom_archive(image, layout, operand);
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
  return open_rom_archive(path, std::move(image), std::move(layout), std::move(where));
}

CommandResult Document::open_bytes(Source source, Bytes data) {
  std::vector<TextureRecord> records;
  try {
    // Scan before touching anything, so a broken file leaves the open archive whole.
    records = scan_texture_blocks(data);
  } catch (const Failure& e) {
    return CommandResult::fail(e.what());
  }
  bytes_ = std::move(data);
  records_ = std::move(records);
  source_ = std::move(source);
  ++generation_;
  history_.clear();
  position_ = 0;
  saved_at_ = 0;
  return CommandResult::done().loaded(records_.size());
}

CommandResult Document::save(const std::string& path) {
  if (!source_ || bytes_.empty()) return CommandResult::refuse(CommandRefusal::no_archive);
  return guarded([&] {
    if (auto* rom = std::get_if<RomArchiveSource>(&*source_)) {
      save_into_rom(*rom, bytes_, path);
    } else {
      write_whole_file(path, saved_file());
    }
    saved_at_ = position_;
    return CommandResult::done();
  });
}

Bytes Document::saved_file() const {
  if (!source_) return {};
  if (const auto* narc = std::get_if<NarcMemberSource>(&*source_)) {
    return write_narc(narc->file, narc->layout, {{narc->member, bytes_}});
  }
  if (const auto* rom = std::get_if<RomArchiveSource>(&*source_)) {
    Bytes image = rom->image;
    write_rom_archive(image, rom->layout, rom->where, bytes_);
    return image;
  }
  return bytes_;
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
  return decode_to_image(read_texel_area(bytes_, rec), pal_data, rec.tex_param, rec.tex_len, rec.pal_len,
                         rec.t44_len);
}

Outcome<TexturePng> Document::texture_png(std::size_t texture, PngKind kind) const {
  const auto image = decode(texture);
  if (!image) return image.refusal();
  if (kind == PngKind::indexed) {
    const TextureRecord& rec = records_[texture];
    if (const auto indexed = indexed_export_image(read_texel_area(bytes_, rec), rec.pal_data, rec)) {
      return TexturePng{encode_png_indexed(*indexed), true};
    }
  }
  return TexturePng{encode_png_rgba(*image), false};
}

CommandResult Document::export_png(std::size_t texture, const std::string& path, PngKind kind) const {
  return guarded([&] {
    const auto png = texture_png(texture, kind);
    if (!png) return CommandResult::refuse(png.refusal());
    write_whole_file(path, png->file);
    CommandResult done = CommandResult::done().on(texture).written(1);
    if (kind == PngKind::indexed && !png->indexed) done.rgba_only = {texture};
    return done;
  });
}

CommandResult Document::export_all(const std::string& folder, Sync sync, PngKind kind) const {
  CommandResult result = CommandResult::done();
  try {
    make_folders(folder);
    for (std::size_t idx = 0; idx < records_.size(); ++idx) {
      const auto png = texture_png(idx, kind);
      if (!png) {
        result.notices.push_back(png.refusal());
        result.skipped.push_back(idx);
        continue;
      }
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
                           Edit& edit, CommandResult& result) const {
  const TextureRecord& rec = records_[texture];
  const TexParam param = parse_tex_param(rec.tex_param);
  const auto refuse = [&result](const Refusal& why) {
    result.status = CommandStatus::refused;
    result.refusal = why;
  };
  if (src.rgba.width != param.width || src.rgba.height != param.height) {
    return refuse({RefusalKind::wrong_size, param.width, param.height, param.format});
  }
  const bool original = options.palette == ImportPalette::original_palette;
  const Bytes current_texels = read_texel_area(bytes_, rec);
  // A PNG in the indexed export's layout says every texel: unchanged means no byte would change,
  // so an index moved between two slots of one colour still counts.
  const ByteView layout_palette = original ? ByteView(rec.pal_data_original) : ByteView(rec.pal_data);
  auto layout = is_paletted(param.format) ? read_indexed_layout(src, rec, layout_palette, current_texels)
                                          : std::nullopt;
  // The original palette keeps indices only from a PNG drawn with that very palette.
  if (layout && original && layout->pal_data != rec.pal_data_original) layout.reset();
  if (layout && !original) {
    const bool same_texels =
        std::equal(current_texels.begin(), current_texels.end(), layout->texel_bytes.begin());
    if (same_texels && layout->pal_data == rec.pal_data) {
      result.image_unchanged = true;
      return;
    }
  } else if (!original) {
    const auto current = decode(texture);
    if (!current) {
      result.notices.push_back(current.refusal());
    } else if (images_equal(&src.rgba, &*current)) {
      result.image_unchanged = true;
      return;
    }
  }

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
  if (same_palette && read_area(bytes_, rec.texel_start(), texels.size()) == texels) {
    result.image_unchanged = true;
    return;
  }
  if (new_pal) {
    edit.writes.push_back({rec.palette_start(), *new_pal});
    edit.palettes.emplace_back(texture, std::move(*new_pal));
  }
  edit.writes.push_back({rec.texel_start(), std::move(texels)});
  edit.textures.push_back(texture);
  result.archive_changed = true;
  result.textures_changed = {texture};
}

namespace {

// Runs one import's planning, turning a Failure into a failed result that keeps the notices met.
template <class Plan>
CommandResult planned(std::size_t texture, Plan&& plan) {
  CommandResult result = CommandResult::done().on(texture);
  try {
    plan(result);
  } catch (const Failure& e) {
    CommandResult failed = CommandResult::fail(e.what());
    failed.notices = std::move(result.notices);
    return failed;
  }
  return result;
}

}  // namespace

CommandResult Document::read_and_plan(std::size_t texture, const std::string& png_path,
                                      const ImportOptions& options, Edit& edit) const {
  if (texture >= records_.size()) throw PreconditionError("import: no texture " + std::to_string(texture));
  return planned(texture, [&](CommandResult& result) {
    const Bytes file = read_whole_file(png_path);
    const PngInfo info = read_png_info(file);
    const TexParam param = parse_tex_param(records_[texture].tex_param);
    // The size is checked from the header, so a hostile file never gets its pixels decoded.
    if (info.width != param.width || info.height != param.height) {
      result.status = CommandStatus::refused;
      result.refusal = Refusal{RefusalKind::wrong_size, param.width, param.height, param.format};
      return;
    }
    plan_import(texture, decode_png(file), options, edit, result);
  });
}

namespace {
std::string import_step(const ImportOptions& options) {
  return str(options.palette == ImportPalette::original_palette ? texts::STEP_IMPORT_ORIGINAL
                                                                : texts::STEP_IMPORT_PNG);
}
}  // namespace

CommandResult Document::import_png(std::size_t texture, const std::string& png_path,
                                   const ImportOptions& options, std::string_view step) {
  Edit edit;
  CommandResult result = read_and_plan(texture, png_path, options, edit);
  if (result.archive_changed) apply(step.empty() ? import_step(options) : std::string(step), edit);
  return result;
}

std::vector<CommandResult> Document::import_many(const std::vector<ImportItem>& items,
                                                 const ImportOptions& options) {
  std::vector<CommandResult> results;
  bool first = true;
  for (const ImportItem& item : items) {
    Edit edit;
    results.push_back(read_and_plan(item.texture, item.png_path, options, edit));
    if (!results.back().archive_changed) continue;
    // Each import sees the ones before it; together they make one step.
    apply(str(texts::STEP_IMPORT_ALL), edit, false);
    if (first) {
      first = false;
      continue;
    }
    Change last = std::move(history_.back());
    history_.pop_back();
    --position_;
    Change& batch = history_.back();
    for (auto& r : last.ranges) batch.ranges.push_back(std::move(r));
    for (auto& p : last.palettes) batch.palettes.push_back(std::move(p));
    batch.textures.insert(batch.textures.end(), last.textures.begin(), last.textures.end());
    std::sort(batch.textures.begin(), batch.textures.end());
    batch.textures.erase(std::unique(batch.textures.begin(), batch.textures.end()), batch.textures.end());
  }
  trim_history();
  return results;
}

// ---------------------------------------------------------------------------------------------
// The change and its history.

std::uint64_t Document::Change::weight() const {
  std::uint64_t total = 0;
  for (const auto& r : ranges) total += r.before.size() + r.after.size();
  for (const auto& p : palettes) total += p.before.size() + p.after.size();
  return total;
}

void Document::apply(const std::string& name, const Edit& edit, bool trim) {
  Change change;
  change.name = name;
  change.size_before = bytes_.size();
  change.textures = edit.textures;
  for (const auto& w : edit.writes) {
    if (w.bytes.empty()) continue;
    // A write at or past the end lands at the end (write_bytes): record where it really goes.
    const std::uint64_t pos = std::min<std::uint64_t>(w.pos, bytes_.size());
    change.ranges.push_back({pos, read_area(bytes_, pos, w.bytes.size()), w.bytes});
    write_bytes(bytes_, pos, w.bytes);
  }
  for (const auto& [idx, pal] : edit.palettes) {
    change.palettes.push_back({idx, records_[idx].pal_data, pal});
    records_[idx].pal_data = pal;
  }
  // A new step drops the steps that were undone; the saved state may go with them.
  history_.resize(position_);
  if (saved_at_ && *saved_at_ > position_) saved_at_.reset();
  history_.push_back(std::move(change));
  ++position_;
  if (trim) trim_history();
}

void Document::trim_history() {
  std::uint64_t total = 0;
  for (const auto& c : history_) total += c.weight();
  // The newest step always stays, however large.
  while (history_.size() > 1 && (history_.size() > MAX_UNDO_STEPS || total > MAX_UNDO_BYTES)) {
    total -= history_.front().weight();
    history_.erase(history_.begin());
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

CommandResult Document::undo() {
  if (!can_undo()) return CommandResult::refuse(CommandRefusal::no_step);
  const Change& change = history_[--position_];
  for (auto r = change.ranges.rbegin(); r != change.ranges.rend(); ++r)
    write_bytes(bytes_, r->pos, r->before);
  bytes_.resize(static_cast<std::size_t>(change.size_before));
  for (auto p = change.palettes.rbegin(); p != change.palettes.rend(); ++p)
    records_[p->texture].pal_data = p->before;
  CommandResult result = CommandResult::done().changed(change.textures);
  result.step = change.name;
  return result;
}

CommandResult Document::redo() {
  if (!can_redo()) return CommandResult::refuse(CommandRefusal::no_step);
  const Change& change = history_[position_++];
  for (const auto& r : change.ranges) write_bytes(bytes_, r.pos, r.after);
  for (const auto& p : change.palettes) records_[p.texture].pal_data = p.after;
  CommandResult result = CommandResult::done().changed(change.textures);
  result.step = change.name;
  return result;
}

}  // namespace quibor
