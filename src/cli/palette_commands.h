#pragma once
// The palette commands of quibor-spa: palettes out to files and in from them, copied between
// textures, recoloured, and one slot set.
#include "cli/options.h"

namespace quibor::cli {

class Session;

// palette ARCHIVE INDEX [--format hex|gpl|pal|act] [-o FILE]
int run_palette_out(Session& s, const Invocation& inv);
// set-palette ARCHIVE INDEX FILE -o OUT
int run_set_palette(Session& s, const Invocation& inv);
// copy-palette ARCHIVE FROM TO [--from-archive OTHER] -o OUT
int run_copy_palette(Session& s, const Invocation& inv);
// recolor ARCHIVE [--textures LIST] [--hue D] [--saturation F] [--lightness F] [--map A=B]... -o OUT
int run_recolor(Session& s, const Invocation& inv);
// set-color ARCHIVE INDEX SLOT COLOUR -o OUT
int run_set_color(Session& s, const Invocation& inv);

}  // namespace quibor::cli
