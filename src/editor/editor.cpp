#include "editor/editor.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>

#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "editor/texts.h"
#include "exchange/texture_import.h"

namespace quibor {

namespace {

// `value` in `base`, upper case, zero-padded to at least `width` digits.
std::string digits(std::uint64_t value, std::size_t width, int base = 10) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
  std::string out(buffer, end);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

// `text` padded with spaces to `width` characters, on the left or on the right.
std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}
std::string left_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string str(std::string_view v) {
  return std::string(v);
}

const OpenFileRequest& png_open_request() {
  static const OpenFileRequest request{"", {{str(texts::PNG_FILTER_LABEL), {str(texts::PNG_PATTERN)}}}};
  return request;
}

}  // namespace

std::string summary_line(const TextureRecord& rec) {
  const std::string name = get_format_name(static_cast<int>(rec.tex_param & 7u));
  return texts::fill("Texture {}    {} bytes    {}    0x{}",
                     {digits(rec.id, 2), right_aligned(std::to_string(rec.tex_len), 5), left_aligned(name, 8),
                      digits(rec.offset, 5, 16)});
}

std::string row_details(const TextureRecord& rec) {
  const TexParam param = parse_tex_param(rec.tex_param);
  // Built by hand: g++ -O2 misreads snprintf's bound here (-Wformat-truncation).
  std::string id = std::to_string(rec.id);
  if (id.size() < 2) id.insert(0, 2 - id.size(), '0');
  const std::string row = summary_line(rec);
  std::string details = row + "\nTexture " + id + ": " + get_format_name(static_cast<int>(param.format)) +
                        ", " + std::to_string(param.width) + " x " + std::to_string(param.height);
  const std::size_t colours = rec.pal_data.size() / 2;
  if (colours == 0) {
    details += ", no palette";
  } else {
    details += ", " + std::to_string(colours) + (colours == 1 ? " palette colour" : " palette colours");
  }
  // Only these formats read the flag; for the others it would be a claim about nothing.
  if (param.format == TextureFormat::pltt4 || param.format == TextureFormat::pltt16 ||
      param.format == TextureFormat::pltt256) {
    details += param.color0_transparent ? ", colour 0 transparent" : ", colour 0 opaque";
  }
  // The row's own last column, whole.
  return details + ", block at " + row.substr(row.rfind("0x"));
}

std::string member_line(const NarcMemberSummary& member) {
  return texts::fill("Member {}    {} bytes    {} textures",
                     {digits(member.index, 4), right_aligned(std::to_string(member.size), 6),
                      std::to_string(member.textures.value_or(0))});
}

std::string color_text(RgbTriple color) {
  return "#" + digits(color.r, 2, 16) + digits(color.g, 2, 16) + digits(color.b, 2, 16);
}

std::string texture_file_name(std::size_t idx) {
  return texts::fill("texture_{}.png", {digits(idx, 2)});
}

std::vector<Swatch> palette_swatches(ByteView pal_data) {
  std::vector<Swatch> swatches;
  swatches.reserve(pal_data.size() / 2);
  for (std::size_t i = 0; i + 1 < pal_data.size(); i += 2) {
    const std::uint16_t word = read_u16le(pal_data, i);
    const RgbTriple color = rgb555_to_rgb(word);
    swatches.push_back({color, color_text(color), word});
  }
  return swatches;
}

bool Editor::confirm_discard() {
  if (!doc_.unsaved_changes) return true;
  const std::string name = std::filesystem::path(doc_.ruta_global).filename().string();
  return dialogs_.ask_discard(str(texts::UNSAVED_CHANGES), texts::fill(texts::DISCARD_CHANGES, {name})) ==
         DiscardAnswer::discard;
}

CommandResult Editor::open_file() {
  if (!confirm_discard()) return CommandResult::cancel();
  const OpenFileRequest request{str(texts::OPEN_TITLE),
                                {{str(texts::SPA_FILTER_LABEL), {"*.spa", "*.bin"}},
                                 {str(texts::NARC_FILTER_LABEL), {str(texts::NARC_PATTERN)}}}};
  const auto path = dialogs_.open_file(request);
  if (!path) return CommandResult::cancel();
  return open_path(*path);
}

CommandResult Editor::open_path(const std::string& path) {
  Bytes data;
  try {
    data = read_whole_file(path);
  } catch (const std::exception& e) {
    return open_failed(e.what());
  }
  if (begins_with_narc(data)) {
    std::optional<Narc> layout;
    try {
      layout = read_narc(data);
    } catch (const NarcError&) {
      // Not a NARC after all: the file opens as any other does.
    }
    if (layout) return open_chosen_member(path, std::move(data), std::move(*layout));
  }
  return load(path, std::move(data), std::nullopt);
}

CommandResult Editor::open_member(const std::string& path, std::size_t member) {
  try {
    Bytes file = read_whole_file(path);
    Narc layout = read_narc(file);
    return open_member(path, std::move(file), std::move(layout), member);
  } catch (const std::exception& e) {
    return open_failed(e.what());
  }
}

CommandResult Editor::open_chosen_member(const std::string& path, Bytes file, Narc layout) {
  std::vector<std::size_t> members;
  MemberChoiceRequest request{
      str(texts::MEMBER_CHOOSER_TITLE), std::filesystem::path(path).filename().string(), {}};
  for (const auto& summary : summarize_narc_members(file, layout)) {
    if (!summary.textures) continue;
    members.push_back(summary.index);
    request.rows.push_back(member_line(summary));
  }
  if (members.empty()) {
    return open_failed(texts::fill(texts::NARC_WITHOUT_PARTICLES, {std::to_string(layout.members.size())}));
  }
  const auto row = dialogs_.choose_member(request);
  if (!row || *row >= members.size()) return CommandResult::cancel();
  return open_member(path, std::move(file), std::move(layout), members[*row]);
}

CommandResult Editor::open_member(const std::string& path, Bytes file, Narc layout, std::size_t member) {
  const std::size_t count = layout.members.size();
  if (member >= count) {
    return open_failed(texts::fill(texts::NO_SUCH_MEMBER, {std::to_string(count), std::to_string(member)}));
  }
  Bytes data = narc_member(file, layout, member);
  // Members that are no particle archive are never opened, so never written.
  if (!is_particle_archive(data)) {
    return open_failed(texts::fill(texts::NOT_A_PARTICLE_ARCHIVE, {std::to_string(member)}));
  }
  return load(path, std::move(data), NarcSource{std::move(file), std::move(layout), member});
}

CommandResult Editor::open_failed(const std::string& why) {
  dialogs_.message(MessageKind::error, str(texts::OPEN_ERROR), why);
  return CommandResult::fail(why);
}

CommandResult Editor::load(const std::string& path, Bytes data, std::optional<NarcSource> narc) {
  bool replaced = false;
  try {
    // Scan before touching the document, so a broken file leaves the open archive whole.
    std::vector<TextureRecord> records = scan_texture_blocks(data);

    doc_.ruta_global = path;
    doc_.data_global = std::move(data);
    doc_.texturas_global = std::move(records);
    doc_.narc = std::move(narc);
    ++doc_.generation;
    doc_.unsaved_changes = false;
    replaced = true;

    std::vector<std::string> rows;
    rows.reserve(doc_.texturas_global.size());
    for (const auto& rec : doc_.texturas_global) rows.push_back(summary_line(rec));
    view_.set_rows(rows);
    std::vector<std::string> details;
    details.reserve(rows.size());
    for (const auto& rec : doc_.texturas_global) details.push_back(row_details(rec));
    view_.set_row_details(details);
    view_.set_loaded_state(true);
    if (!rows.empty()) view_.select_row(0);
    update_preview();
    const std::size_t count = doc_.texturas_global.size();
    dialogs_.message(MessageKind::information, str(texts::READY),
                     texts::fill(texts::TEXTURES_LOADED, {std::to_string(count)}));
    return CommandResult::done().counting(count);
  } catch (const std::exception& e) {
    if (replaced) {
      // The list already shows the new archive: never leave the previous one's texture on show.
      view_.clear_image();
      view_.clear_palette();
    }
    return open_failed(e.what());
  }
}

CommandResult Editor::save_spa() {
  if (doc_.data_global.empty() || doc_.ruta_global.empty()) {
    return refused({RefusalKind::no_archive});
  }
  const bool in_narc = doc_.narc.has_value();
  const SaveFileRequest request{"",
                                {},
                                str(in_narc ? texts::NARC_DEFAULT_EXTENSION : texts::SAVE_DEFAULT_EXTENSION),
                                str(in_narc ? texts::NARC_INITIAL_NAME : texts::SAVE_INITIAL_NAME)};
  const auto path = dialogs_.save_file(request);
  if (!path) return CommandResult::cancel();
  if (in_narc) {
    const NarcSource& narc = *doc_.narc;
    write_file_atomic(*path, write_narc(narc.file, narc.layout, {{narc.member, doc_.data_global}}));
  } else {
    write_file_atomic(*path, doc_.data_global);
  }
  doc_.unsaved_changes = false;
  dialogs_.message(MessageKind::information, str(texts::SAVED),
                   texts::fill(in_narc ? texts::NARC_SAVED : texts::SPA_SAVED, {*path}));
  return CommandResult::done();
}

CommandResult Editor::update_preview() {
  const auto row = view_.selected_row();
  if (doc_.texturas_global.empty() || !row || *row >= doc_.texturas_global.size()) {
    view_.clear_image();
    view_.clear_palette();
    return CommandResult::refuse({RefusalKind::no_selection});
  }
  const TextureRecord& rec = doc_.texturas_global[*row];
  const auto image = decode_record(rec);
  if (!image) {
    view_.clear_image();
    view_.clear_palette();
    return CommandResult::refuse(image.refusal());
  }
  view_.show_image(*image);
  view_.show_palette({doc_.generation, *row}, palette_swatches(rec.pal_data));
  return CommandResult::done().on(*row);
}

CommandResult Editor::edit_color(const PaletteBinding& binding, std::size_t slot) {
  // A swatch built for an archive that is no longer open, or for a record whose row is no longer
  // the selected one, must not write.
  if (binding.generation != doc_.generation || binding.record_index >= doc_.texturas_global.size() ||
      slot >= doc_.texturas_global[binding.record_index].pal_data.size() / 2 ||
      view_.selected_row() != binding.record_index) {
    return CommandResult::refuse({RefusalKind::stale_swatch});
  }

  const auto chosen = dialogs_.choose_color();
  if (!chosen) return CommandResult::cancel();

  TextureRecord& rec = doc_.texturas_global[binding.record_index];
  const auto word = rgba_to_rgb555_bytes(chosen->r, chosen->g, chosen->b);
  WorkingCopy data_list(doc_.data_global);
  data_list.write(pos_add(rec.palette_start(), 2 * static_cast<std::uint64_t>(slot)), word);
  rec.pal_data[2 * slot] = word[0];
  rec.pal_data[2 * slot + 1] = word[1];
  doc_.data_global = std::move(data_list).commit();
  doc_.unsaved_changes = true;

  view_.set_swatch_fill(slot, chosen->text);
  update_preview();
  return CommandResult::done().on(binding.record_index).changed();
}

CommandResult Editor::set_palette_colors(const std::vector<SlotColor>& colors) {
  for (const SlotColor& c : colors) {
    if (c.texture >= doc_.texturas_global.size() ||
        c.slot >= doc_.texturas_global[c.texture].pal_data.size() / 2) {
      return CommandResult::refuse({RefusalKind::stale_swatch});
    }
  }
  WorkingCopy data_list(doc_.data_global);
  std::map<std::size_t, Bytes> palettes;  // the new pal_data of each texture touched
  std::size_t changed = 0;
  for (const SlotColor& c : colors) {
    const TextureRecord& rec = doc_.texturas_global[c.texture];
    Bytes& pal = palettes.try_emplace(c.texture, rec.pal_data).first->second;
    const auto word = rgba_to_rgb555_bytes(c.color.r, c.color.g, c.color.b);
    if (pal[2 * c.slot] == word[0] && (pal[2 * c.slot + 1] & 0x7F) == word[1]) continue;
    data_list.write(pos_add(rec.palette_start(), 2 * static_cast<std::uint64_t>(c.slot)), word);
    pal[2 * c.slot] = word[0];
    pal[2 * c.slot + 1] = word[1];
    ++changed;
  }
  if (changed == 0) return CommandResult::done();
  Bytes committed = std::move(data_list).commit();
  // Nothing below can fail, so every pal_data and data_global change together.
  for (auto& [idx, pal] : palettes) doc_.texturas_global[idx].pal_data = std::move(pal);
  doc_.data_global = std::move(committed);
  update_preview();
  return CommandResult::done().counting(changed).changed();
}

CommandResult Editor::export_png() {
  const auto idx = selected_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const auto image = decode_record(doc_.texturas_global[*idx]);
  if (!image) return CommandResult::refuse(image.refusal());
  const SaveFileRequest request{"",
                                {{str(texts::PNG_FILTER_LABEL), {str(texts::PNG_PATTERN)}}},
                                ".png",
                                "texture_" + std::to_string(*idx) + ".png"};
  const auto path = dialogs_.save_file(request);
  if (!path) return CommandResult::cancel();
  write_png_file(*path, *image);
  dialogs_.message(MessageKind::information, str(texts::EXPORTED), str(texts::SAVED_AS_PNG));
  return CommandResult::done().on(*idx).counting(1);
}

CommandResult Editor::export_all() {
  if (doc_.texturas_global.empty()) return CommandResult::refuse({RefusalKind::no_textures});
  const auto folder = dialogs_.choose_folder();
  if (!folder) return CommandResult::cancel();
  make_folders(*folder);
  std::size_t count = 0;
  for (std::size_t idx = 0; idx < doc_.texturas_global.size(); ++idx) {
    const auto image = decode_record(doc_.texturas_global[idx]);
    if (!image) continue;
    write_png_file((std::filesystem::path(*folder) / texture_file_name(idx)).string(), *image);
    ++count;
  }
  dialogs_.message(MessageKind::information, str(texts::EXPORTED),
                   texts::fill(texts::TEXTURES_SAVED, {std::to_string(count)}));
  return CommandResult::done().counting(count);
}

CommandResult Editor::import_png() {
  return run_import(false);
}

CommandResult Editor::import_with_original_palette() {
  return run_import(true);
}

CommandResult Editor::run_import(bool original_palette) {
  const auto idx = selected_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  const auto path = dialogs_.open_file(png_open_request());
  if (!path) return CommandResult::cancel();
  try {
    CommandResult result = CommandResult::done();
    {
      // The source image is let go before the refresh decodes the texture again.
      const auto src = read_import_png(*path, doc_.texturas_global[*idx]);
      if (!src) return CommandResult::refuse(src.refusal());
      result = original_palette ? import_against_original_palette(*idx, *src)
                                : import_with_new_palette(*idx, *src);
    }
    if (!result.ok()) return result;
    const auto text = original_palette ? texts::TEXTURE_UPDATED_NL : texts::TEXTURE_UPDATED;
    dialogs_.message(MessageKind::information, str(texts::IMPORTED),
                     texts::fill(text, {std::to_string(*idx)}));
    if (result.archive_changed) update_preview();
    return result;
  } catch (const std::exception& e) {
    dialogs_.message(MessageKind::error, str(texts::ERROR), e.what());
    return CommandResult::fail(e.what());
  }
}

CommandResult Editor::import_with_new_palette(std::size_t idx, const SourceImage& src) {
  const TextureRecord& rec = doc_.texturas_global[idx];
  if (const auto current = decode_record(rec); current && images_equal(&src.rgba, &*current)) {
    return CommandResult::done().on(idx).unchanged_image();
  }

  if (is_paletted(parse_tex_param(rec.tex_param).format)) {
    const auto update = import_paletted_with_new_palette(src, rec, diffusion_);
    if (!update) return refused(update.refusal());
    commit_update(idx, update->texel_bytes, update->pal_data ? &*update->pal_data : nullptr);
    CommandResult result = CommandResult::done().on(idx).changed();
    result.palette_reduction = update->reduction;
    return result;
  }
  return encode_and_commit(idx, src, rec.pal_data, nullptr);
}

CommandResult Editor::import_against_original_palette(std::size_t idx, const SourceImage& src) {
  const Bytes original = doc_.texturas_global[idx].pal_data_original;
  return encode_and_commit(idx, src, original, &original);
}

CommandResult Editor::encode_and_commit(std::size_t idx, const SourceImage& src, const Bytes& match_palette,
                                        const Bytes* new_pal_data) {
  const TextureRecord& rec = doc_.texturas_global[idx];
  const auto texels = diffusion_ == ErrorDiffusion::off
                          ? encode_png_to_nitro(src.rgba, rec.tex_param, rec.tex_len, match_palette)
                          : encode_dithered(src.rgba, rec.tex_param, rec.tex_len, match_palette);
  if (!texels) return refused(texels.refusal());
  commit_update(idx, *texels, new_pal_data);
  return CommandResult::done().on(idx).changed();
}

Outcome<std::size_t> Editor::selected_texture() {
  const auto row = view_.selected_row();
  if (doc_.texturas_global.empty() || !row || *row >= doc_.texturas_global.size()) {
    const Refusal refusal{RefusalKind::no_selection};
    show_refusal(refusal);
    return refusal;
  }
  return *row;
}

Outcome<RgbaImage> Editor::decode_record(const TextureRecord& rec) {
  try {
    auto image = decode_to_image(read_texel_area(doc_.data_global, rec), rec.pal_data, rec.tex_param,
                                 rec.tex_len, rec.pal_len, rec.t44_len);
    if (!image) show_refusal(image.refusal());
    return image;
  } catch (const ImageTooLarge&) {
    // A size past the limit is the header's claim, not a fault: refused like the others.
    const TexParam p = parse_tex_param(rec.tex_param);
    const Refusal refusal{RefusalKind::too_large, p.width, p.height, p.format};
    show_refusal(refusal);
    return refusal;
  }
}

CommandResult Editor::refused(const Refusal& refusal) {
  show_refusal(refusal);
  return CommandResult::refuse(refusal);
}

void Editor::show_refusal(const Refusal& refusal) {
  switch (refusal.kind) {
    case RefusalKind::compressed_4x4:
      dialogs_.message(MessageKind::warning, str(texts::COMP4X4), str(texts::COMPRESSED_FORMAT));
      return;
    case RefusalKind::wrong_size:
      dialogs_.message(
          MessageKind::error, str(texts::SIZE_ERROR),
          texts::fill(texts::PNG_MUST_BE, {std::to_string(refusal.width), std::to_string(refusal.height)}));
      return;
    case RefusalKind::no_texel_layout:
      // Not the decoder's box again: the import may have shown that one just before.
      if (refusal.format == TextureFormat::comp4x4) {
        dialogs_.message(MessageKind::warning, str(texts::COMP4X4), str(texts::COMP4X4_IMPORT_REFUSED));
      } else {
        dialogs_.message(MessageKind::warning, get_format_name(static_cast<int>(refusal.format)),
                         str(texts::NO_TEXEL_LAYOUT));
      }
      return;
    case RefusalKind::too_large:
      dialogs_.message(MessageKind::error, str(texts::ERROR),
                       image_too_large_text(refusal.width, refusal.height));
      return;
    case RefusalKind::no_palette:
      dialogs_.message(MessageKind::error, str(texts::ERROR), str(texts::NO_VALID_PALETTE));
      return;
    case RefusalKind::no_archive:
      dialogs_.message(MessageKind::warning, str(texts::ATTENTION), str(texts::OPEN_A_FILE_FIRST));
      return;
    case RefusalKind::no_selection:
      dialogs_.message(MessageKind::warning, str(texts::ATTENTION), str(texts::SELECT_A_TEXTURE));
      return;
    case RefusalKind::no_textures:
    case RefusalKind::stale_swatch:
      return;  // refused without a word, as the window has nothing to say about them
  }
}

Outcome<SourceImage> Editor::read_import_png(const std::string& path, const TextureRecord& rec) {
  const Bytes file = read_whole_file(path);
  const PngInfo info = read_png_info(file);
  const TexParam param = parse_tex_param(rec.tex_param);
  // The size is checked from the header, so a hostile file never gets its pixels decoded.
  if (info.width != param.width || info.height != param.height) {
    const Refusal refusal{RefusalKind::wrong_size, param.width, param.height, param.format};
    show_refusal(refusal);
    return refusal;
  }
  return decode_png(file);
}

void Editor::commit_update(std::size_t idx, const Bytes& texel_bytes, const Bytes* pal_data) {
  TextureRecord& rec = doc_.texturas_global[idx];
  WorkingCopy data_list(doc_.data_global);
  if (pal_data) data_list.write(rec.palette_start(), *pal_data);
  data_list.write(rec.texel_start(), texel_bytes);
  Bytes committed = std::move(data_list).commit();
  // Nothing below can fail, so pal_data and data_global change together.
  if (pal_data) rec.pal_data = *pal_data;
  doc_.data_global = std::move(committed);
  doc_.unsaved_changes = true;
}

}  // namespace quibor
