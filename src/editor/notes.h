#pragma once
// What the front ends say beside an open, in the same sentences for the window's boxes and the
// command line's lines: where the archive lies, and its damage.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/quality.h"
#include "editor/results.h"

namespace quibor {

// Where the open archive lies, as an operand names it: "fire.spa", "a.narc#12",
// "game.nds#a/1/8/8#2" (file names without their folders); "" when none is open.
std::string location_text(const Document& doc);

// The open archive's damage, `name` first in each sentence: a header that counts more textures
// than were found ("the file may be cut short"), then each texture that runs past the end of the
// file. Empty for a whole archive.
std::vector<std::string> damage_notes(const Document& doc, const std::string& name);

}  // namespace quibor
