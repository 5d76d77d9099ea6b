/*
 * Turns texture records, NARC member summaries and raw palette bytes into the text rows, labels
 * and swatches that a user sees. The functions share no state and work from their arguments alone.
 * Numeric and format columns are padded before they go into a template, so rows line up in a
 * fixed-width list, and row_details starts from the very row that summary_line builds.
 */
#include "editor/display.h"

#include "archive/text_format.h"
#include "codec/rgb555.h"
#include "editor/texts.h"

namespace quibor {

namespace {

// `text` padded with spaces to `width` characters, on the left or on the right.
std::string right_aligned(std::string text, std::size_t width) {
  // Text already at or past the width passes through uncut: "512" at width 5 becomes "  512",
  // while "123456" stays whole and pushes the rest of its row to the right.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}
std::string left_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string summary_line(const TextureRecord& rec) {
  // The format code sits in the low three bits of tex_param, so the mask gives 0..7 whatever the
  // other bits hold.
  const std::string name = get_format_name(static_cast<int>(rec.tex_param & 7u));
  return texts::fill("Texture {}    {} bytes    {}    {}",
                     {zero_padded(rec.id, 2), right_aligned(std::to_string(rec.tex_len), 5),
                      left_aligned(name, 8), hex_text(rec.offset, 5)});
}

std::string row_details(const TextureRecord& rec) {
  const TexParam param = parse_tex_param(rec.tex_param);
  const std::string id = zero_padded(rec.id, 2);
  const std::string row = summary_line(rec);
  std::string details = row + "\nTexture " + id + ": " + get_format_name(static_cast<int>(param.format)) +
                        ", " + std::to_string(param.width) + " x " + std::to_string(param.height);
  // Two bytes make one colour: 32 bytes give 16 colours, and a lone byte gives 0 and so reads as
  // no palette.
  const std::size_t colors = rec.pal_data.size() / 2;
  if (colors == 0) {
    details += ", no palette";
  } else {
    details += ", " + std::to_string(colors) + (colors == 1 ? " palette colour" : " palette colours");
  }
  // Only these formats read the flag; for the others it would be a claim about nothing.
  if (packs_indices(param.format)) {
    details += param.color0_transparent ? ", colour 0 transparent" : ", colour 0 opaque";
  }
  return details + ", block at " + hex_text(rec.offset, 5);
}

std::string member_line(const NarcMemberSummary& member) {
  // An absent count, not a count of zero, marks a member that is no particle archive.
  const std::string holds = member.textures ? counted(*member.textures, "texture") : "not a particle archive";
  return texts::fill("Member {}    {} bytes    {}",
                     {zero_padded(member.index, 4), right_aligned(std::to_string(member.size), 6), holds});
}

std::string texture_label(std::size_t idx) {
  return "Texture " + zero_padded(idx, 2);
}

std::string rgba_only_text(std::size_t idx, const TextureRecord& rec) {
  return texts::fill(texts::NO_PALETTE_AS_RGBA,
                     {std::to_string(idx), get_format_name(static_cast<int>(rec.tex_param & 7u))});
}

std::vector<Swatch> palette_swatches(ByteView pal_data) {
  std::vector<Swatch> swatches;
  swatches.reserve(pal_data.size() / 2);
  // Testing i + 1 keeps the two-byte read inside the data: with 5 bytes, i takes 0 and 2, and byte
  // 4 is left out.
  for (std::size_t i = 0; i + 1 < pal_data.size(); i += 2) {
    const std::uint16_t word = read_u16le(pal_data, i);
    const RgbTriple color = rgb555_to_rgb(word);
    swatches.push_back({color, color_text(color), word});
  }
  return swatches;
}

}  // namespace quibor
