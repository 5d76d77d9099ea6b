#pragma once
// Palette files as other tools write them: one #RRGGBB a line, GIMP palettes, JASC-PAL text
// files and Adobe colour tables.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "archive/bytes.h"
#include "archive/failure.h"
#include "codec/image.h"

namespace quibor {

enum class PaletteFileFormat { hex, gpl, pal, act };

// Colours an Adobe colour table can hold.
inline constexpr std::size_t ACT_MAX_COLORS = 256;
// Largest palette file read: far above any palette of 65536 slots in any of the formats, and
// small enough that a wrong file (a whole archive, a photo) is refused before it is parsed.
inline constexpr std::size_t MAX_PALETTE_FILE_BYTES = 4u << 20;

// "hex", "gpl", "pal", "act"; nothing for any other name.
std::optional<PaletteFileFormat> palette_file_format_named(std::string_view name);

// The file's bytes for `colors`, in order. `title` names the palette where the format has a
// name (GIMP). `transparent` is the slot drawn clear, which an ACT file records. Throws
// Failure for more than ACT_MAX_COLORS colours in an ACT file. An ACT of 256 colours
// without a transparent slot is 768 bytes; any other is 772 (the count and the transparent index
// follow the table, 0xFFFF for none).
Bytes write_palette_file(const PaletteRgb& colors, PaletteFileFormat format, std::string_view title = "",
                         std::optional<std::size_t> transparent = std::nullopt);

// The colours of a palette file in any of the four formats, told apart by content: "GIMP
// Palette" and "JASC-PAL" by their first line, text of #RRGGBB lines (the '#' optional; blank
// lines and comment lines, "# ..." or "; ...", skipped) as hex, and otherwise a table of 768 or
// 772 bytes as ACT. Throws Failure naming the line or the size that is wrong.
struct PaletteFileColors {
  PaletteRgb colors;
  // A 768-byte colour table: it has no count, so all 256 entries are read, and a palette saved
  // in it fills the first of them.
  bool uncounted_table = false;
};
PaletteFileColors read_palette_file_colors(ByteView bytes);
// The same, the colours only.
PaletteRgb read_palette_file(ByteView bytes);

}  // namespace quibor
