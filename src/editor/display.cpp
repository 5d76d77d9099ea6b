#include "editor/display.h"

#include <cctype>
#include <charconv>

#include "codec/rgb555.h"
#include "editor/texts.h"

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
  const std::size_t textures = member.textures.value_or(0);
  return texts::fill(
      textures == 1 ? "Member {}    {} bytes    {} texture" : "Member {}    {} bytes    {} textures",
      {digits(member.index, 4), right_aligned(std::to_string(member.size), 6), std::to_string(textures)});
}

std::string texture_label(std::size_t idx) {
  return "Texture " + digits(idx, 2);
}

std::string color_text(RgbTriple color) {
  return "#" + digits(color.r, 2, 16) + digits(color.g, 2, 16) + digits(color.b, 2, 16);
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

std::optional<Message> refusal_message(const Refusal& refusal) {
  const auto box = [](MessageKind kind, std::string_view title, std::string text) {
    return Message{kind, std::string(title), std::move(text)};
  };
  switch (refusal.kind) {
    case RefusalKind::compressed_4x4:
      return box(MessageKind::warning, texts::COMP4X4, std::string(texts::COMPRESSED_FORMAT));
    case RefusalKind::wrong_size:
      return box(
          MessageKind::error, texts::SIZE_ERROR,
          texts::fill(texts::PNG_MUST_BE, {std::to_string(refusal.width), std::to_string(refusal.height)}));
    case RefusalKind::no_texel_layout:
      // Not the decoder's box again: the import may have shown that one just before.
      if (refusal.format == TextureFormat::comp4x4) {
        return box(MessageKind::warning, texts::COMP4X4, std::string(texts::COMP4X4_IMPORT_REFUSED));
      }
      return box(MessageKind::warning, get_format_name(static_cast<int>(refusal.format)),
                 std::string(texts::NO_TEXEL_LAYOUT));
    case RefusalKind::too_large:
      return box(MessageKind::error, texts::ERROR, image_too_large_text(refusal.width, refusal.height));
    case RefusalKind::no_palette:
      return box(MessageKind::error, texts::ERROR, std::string(texts::NO_VALID_PALETTE));
    case RefusalKind::no_archive:
      return box(MessageKind::warning, texts::ATTENTION, std::string(texts::OPEN_A_FILE_FIRST));
    case RefusalKind::no_selection:
      return box(MessageKind::warning, texts::ATTENTION, std::string(texts::SELECT_A_TEXTURE));
    case RefusalKind::no_textures:
    case RefusalKind::stale_swatch:
    case RefusalKind::no_step:
      break;
  }
  return std::nullopt;
}

}  // namespace quibor
