// Opening a location and saving to a path.
#include <utility>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "editor/document.h"
#include "editor/texts.h"

namespace quibor {

namespace {

// The sentence read_narc or read_rom_image gives for a container whose layout did not read (or
// was never tried, a file of another kind).
[[noreturn]] void throw_layout_failure(const Container& c, FileKind wanted) {
  if (wanted == FileKind::narc) read_narc(c.bytes);
  if (wanted == FileKind::rom_image) read_rom_image(c.bytes);
  throw Failure(c.failure);
}

const Container* container_of(const Source& source) {
  if (const auto* narc = std::get_if<NarcMemberSource>(&source)) return narc->narc.get();
  if (const auto* rom = std::get_if<RomArchiveSource>(&source)) return rom->rom.get();
  return nullptr;
}

}  // namespace

OpenResult Document::open(const Location& where) {
  std::shared_ptr<const Container> container;
  try {
    container = workspace_->read(where.file);
  } catch (const Failure& e) {
    return OpenResult::fail(e.what());
  }
  return open_in(std::move(container), where);
}

OpenResult Document::open(const std::string& path) {
  return open(Location{path, {}, {}, {}});
}

OpenResult Document::open_member(const std::string& path, std::size_t member) {
  return open(Location{path, {}, member, {}});
}

OpenResult Document::open_rom_archive(const std::string& path, const std::string& operand) {
  return open(Location{path, operand, {}, {}});
}

OpenResult Document::open_in(std::shared_ptr<const Container> container, Location where) {
  const Container& c = *container;
  if (!where.in_rom && !where.member)
    return opened_from(c, open_bytes(FileSource{where.file}, Bytes(c.bytes.begin(), c.bytes.end())));
  Bytes data;
  RomArchive in_rom;
  try {
    if (where.in_rom) {
      if (!c.rom) throw_layout_failure(c, FileKind::rom_image);
      in_rom = resolve_in_rom(c, where);
    } else {
      if (!c.narc) throw_layout_failure(c, FileKind::narc);
      const std::size_t count = c.narc->members.size();
      if (*where.member >= count) {
        return OpenResult::fail(
            texts::fill(texts::NO_SUCH_MEMBER, {counted(count, "member"), std::to_string(*where.member)}));
      }
    }
    const ByteView bytes = location_bytes(c, where);
    data.assign(bytes.begin(), bytes.end());
  } catch (const Failure& e) {
    return OpenResult::fail(e.what());
  }
  // Archives that are no particle archive are never opened, so never written.
  if (!is_particle_archive(data)) {
    if (!where.in_rom)
      return OpenResult::fail(texts::fill(texts::NOT_A_PARTICLE_ARCHIVE, {std::to_string(*where.member)}));
    const bool narc = !where.member && file_kind("", data) == FileKind::narc;
    return OpenResult::fail(
        texts::fill(narc ? texts::ROM_NARC_NEEDS_MEMBER : texts::ROM_FILE_NOT_PARTICLE_ARCHIVE,
                    {in_rom.operand, in_rom.operand}));
  }
  Source source =
      where.in_rom ? Source(RomArchiveSource{where.file, container, std::move(in_rom)})
                   : Source(NarcMemberSource{where.file, container, static_cast<std::size_t>(*where.member)});
  if (transaction_depth_ > 0 && source_ && container_of(*source_) == container.get()) {
    // One edited before in this transaction comes back as it was left.
    if (const auto kept = kept_.find(archive_key(source)); kept != kept_.end()) data = kept->second.bytes;
    return switch_to(std::move(source), std::move(data));
  }
  return opened_from(c, open_bytes(std::move(source), std::move(data)));
}

OpenResult Document::opened_from(const Container& container, OpenResult opened) {
  if (opened.ok()) file_version_ = container.version;
  return opened;
}

OpenResult Document::switch_to(Source source, Bytes data) {
  std::vector<TextureRecord> records;
  try {
    records = scan_texture_blocks(data);
  } catch (const Failure& e) {
    return OpenResult::fail(e.what());
  }
  std::string key = archive_key(*source_);
  kept_.insert_or_assign(key, Kept{std::move(*source_), std::move(bytes_)});
  kept_.erase(archive_key(source));
  bytes_ = std::move(data);
  records_ = std::move(records);
  source_ = std::move(source);
  ++generation_;
  OpenResult opened;
  opened.textures_loaded = records_.size();
  return opened;
}

OpenResult Document::open_bytes(Source source, Bytes data) {
  std::vector<TextureRecord> records;
  try {
    // Scan before touching anything, so a broken file leaves the open archive whole.
    records = scan_texture_blocks(data);
  } catch (const Failure& e) {
    return OpenResult::fail(e.what());
  }
  bytes_ = std::move(data);
  records_ = std::move(records);
  source_ = std::move(source);
  file_version_.reset();
  ++generation_;
  history_.clear();
  kept_.clear();
  transaction_step_ = false;
  position_ = 0;
  saved_at_ = 0;
  OpenResult opened;
  opened.textures_loaded = records_.size();
  return opened;
}

std::optional<std::string> Document::misfit() const {
  const auto* rom = source_ ? std::get_if<RomArchiveSource>(&*source_) : nullptr;
  if (rom == nullptr) return std::nullopt;
  return rom_archive_misfit(rom->rom->bytes, *rom->rom->rom, rom->where, bytes_.size());
}

SaveResult Document::save(const std::string& path) {
  if (!source_ || bytes_.empty()) return SaveResult::refuse(CommandRefusal::no_archive);
  const auto target = file_version(path);
  // Over the file it was read from (by any of its names, or by its own after a rename put
  // another file there), the archive is written only into the file it was read from: another
  // program's changes since would be lost, or mixed with it.
  const bool over_source = file_version_ && (path == source_path(*source_) ||
                                             (target && target->identity == file_version_->identity));
  if (over_source && target && *target != *file_version_) {
    SaveResult changed = SaveResult::fail("");
    changed.path = path;
    changed.changed_on_disk = true;
    return changed;
  }
  try {
    const auto* rom = std::get_if<RomArchiveSource>(&*source_);
    // Saved over itself, the image gets only the changed bytes of its edited archives, and the
    // rest of it is never read.
    const bool in_place = rom && over_source && target &&
                          write_parts_in_place(path, rom->rom->bytes.size(), edited_rom_parts(*rom));
    if (!in_place) write_whole_file(path, saved_file());
  } catch (const Failure& e) {
    return SaveResult::fail(e.what());
  }
  if (over_source) file_version_ = file_version(path);
  workspace_->forget(path);
  saved_at_ = position_;
  SaveResult saved;
  saved.path = path;
  saved.kind = std::holds_alternative<RomArchiveSource>(*source_)   ? FileKind::rom_image
               : std::holds_alternative<NarcMemberSource>(*source_) ? FileKind::narc
                                                                    : FileKind::plain;
  return saved;
}

std::vector<FilePart> Document::edited_rom_parts(const RomArchiveSource& rom) const {
  std::vector<FilePart> parts;
  const ByteView image = rom.rom->bytes;
  const auto add = [&](const RomArchive& where, const Bytes& bytes) {
    if (const auto why = rom_archive_misfit(image, *rom.rom->rom, where, bytes.size())) throw Failure(*why);
    const ByteView there = rom_archive_bytes(image, *rom.rom->rom, where);
    parts.push_back({static_cast<std::uint64_t>(there.data() - image.data()), bytes});
  };
  for (const auto& [key, kept] : kept_) add(std::get<RomArchiveSource>(kept.source).where, kept.bytes);
  add(rom.where, bytes_);
  return parts;
}

Bytes Document::saved_file() const {
  if (!source_) return {};
  // Every archive of the container edited, written into it together.
  if (const auto* narc = std::get_if<NarcMemberSource>(&*source_)) {
    std::map<std::size_t, Bytes> changes;
    for (const auto& [key, kept] : kept_)
      changes.emplace(std::get<NarcMemberSource>(kept.source).member, kept.bytes);
    changes.insert_or_assign(narc->member, bytes_);
    return write_narc(narc->narc->bytes, *narc->narc->narc, changes);
  }
  if (const auto* rom = std::get_if<RomArchiveSource>(&*source_)) {
    Bytes image(rom->rom->bytes.begin(), rom->rom->bytes.end());
    for (const auto& [key, kept] : kept_)
      write_rom_archive(image, *rom->rom->rom, std::get<RomArchiveSource>(kept.source).where, kept.bytes);
    write_rom_archive(image, *rom->rom->rom, rom->where, bytes_);
    return image;
  }
  return bytes_;
}

}  // namespace quibor
