#pragma once
// What the command line says about a texture from its header alone: its format, its size, and
// why the editor would not show it.
#include <optional>
#include <string>

#include "archive/archive.h"

namespace quibor::cli {

// "PLTT16".
std::string format_name(const TextureRecord& rec);
// "64x32".
std::string size_text(const TextureRecord& rec);

enum class NotShown {
  compressed,  // COMP4x4 with compression data
  too_large,   // past the size limit
};
// Why the editor would refuse to show a texture, read from its header (no decode).
std::optional<NotShown> not_shown_because(const TextureRecord& rec);
// "COMP4x4 with compression data", "over the size limit (2048x2048 pixels)".
std::string not_shown_text(NotShown why);

}  // namespace quibor::cli
