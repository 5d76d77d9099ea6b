#include "editor/report.h"

#include "archive/archive.h"
#include "codec/image.h"
#include "editor/texts.h"

namespace quibor {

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
  }
  return std::nullopt;
}

std::optional<Message> refusal_message(CommandRefusal refusal) {
  switch (refusal) {
    case CommandRefusal::no_archive:
      return Message{MessageKind::warning, std::string(texts::ATTENTION),
                     std::string(texts::OPEN_A_FILE_FIRST)};
    case CommandRefusal::no_selection:
      return Message{MessageKind::warning, std::string(texts::ATTENTION),
                     std::string(texts::SELECT_A_TEXTURE)};
    case CommandRefusal::no_textures:
    case CommandRefusal::stale_swatch:
    case CommandRefusal::no_such_texture:
    case CommandRefusal::no_such_slot:
    case CommandRefusal::no_step:
      break;
  }
  return std::nullopt;
}

std::optional<Message> refusal_message(const Refused& refusal) {
  return std::visit([](const auto& r) { return refusal_message(r); }, refusal);
}

}  // namespace quibor
