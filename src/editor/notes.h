#pragma once
// What the front ends say beside a result, in the same sentences for the window's boxes and the
// command line's lines: an archive's damage after an open, an import's quality and palette limit.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/command_result.h"
#include "editor/document.h"
#include "editor/quality.h"

namespace quibor {

// Where the open archive lies, as an operand names it: "fire.spa", "a.narc#12",
// "game.nds#a/1/8/8#2" (file names without their folders); "" when none is open.
std::string location_text(const Document& doc);

// The open archive's damage, `name` first in each sentence: a header that counts more textures
// than were found ("the file may be cut short"), then each texture that runs past the end of the
// file. Empty for a whole archive.
std::vector<std::string> damage_notes(const Document& doc, const std::string& name);

// After a done import of the PNG at `png` into texture `idx`: "Quality: exact" (how close the
// texture decoded again comes to the PNG), then, when the palette held fewer colours than the
// image, the "Palette: ..." line; before it, for an indexed PNG whose indices would have lost
// a colour, the line that says it went by its colours. A PNG that no longer reads, or a texture the decoder
// refuses, gives no quality line.
// The same with the quality measured already.
std::vector<std::string> import_notes(const CommandResult& result, const std::optional<Quality>& quality);
// How close texture `idx` comes to the PNG at `png`; nothing when either no longer reads.
std::optional<Quality> import_quality(const Document& doc, std::size_t idx, const std::string& png);
// The same for the bytes of the PNG file, or for a PNG decoded already (no second decoding).
std::optional<Quality> import_quality(const Document& doc, std::size_t idx, ByteView png_file);
std::optional<Quality> import_quality(const Document& doc, std::size_t idx, const PngFile& png);
std::vector<std::string> import_notes(const Document& doc, std::size_t idx, const std::string& png,
                                      const CommandResult& result);

}  // namespace quibor
