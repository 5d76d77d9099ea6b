#pragma once
// The commands that look at archives without changing them: info, diff and sheet.
#include <string>
#include <string_view>

#include "cli/arguments.h"

namespace quibor::cli {

class Session;

inline constexpr int EXIT_DIFF_TROUBLE = 2;  // diff: a file that cannot be read or scanned

int run_info(Session& s, const Invocation& inv);
int run_diff(Session& s, const Invocation& inv);
int run_sheet(Session& s, const Invocation& inv);

// Their texts for the program's help and the manual.
inline constexpr std::string_view INFO_USAGE = "ARCHIVE... [INDEX...] [--json]";
inline constexpr std::string_view INFO_SUMMARY = "what each texture is: format, size, palette slots, offset";
inline constexpr std::string_view INFO_HELP =
    "Prints one line per texture (all, or those given by INDEX): its index, format, width x\n"
    "height, texel bytes, palette slots, whether colour 0 is transparent, the offset of its block,\n"
    "and a note for a texture the editor cannot show (COMP4x4 with compression data, or a size\n"
    "over the limit). An operand of digits only is an INDEX; every other one is an archive.\n"
    "With --json, prints one JSON document per archive for scripts, with each texture's palette\n"
    "as #RRGGBB texts; with several archives, a list of them.\n"
    "A NARC named without #N and without INDEX lists its members as list does.";
inline constexpr std::string_view DIFF_USAGE = "A.spa B.spa";
inline constexpr std::string_view DIFF_SUMMARY = "what differs between two archives, texture by texture";
inline constexpr std::string_view DIFF_HELP =
    "Compares two archives texture by texture and prints what differs: the palette slots and the\n"
    "number of texels of each texture (\"texture 3: palette slots 1, 4; 37 texels\"), its block\n"
    "header and further data, the bytes outside every texture block, and the texture count.\n"
    "Prints nothing when the files are identical.";
inline constexpr std::string_view DIFF_EXIT_STATUS =
    "Exit status: 0 identical, 1 different, 2 trouble (a file that cannot be read or scanned, or a\n"
    "usage error).";
inline constexpr std::string_view SHEET_USAGE = "ARCHIVE... -o SHEET.png [--scale N]";
inline constexpr std::string_view SHEET_SUMMARY = "every texture of the archives on one PNG";
inline constexpr std::string_view SHEET_HELP =
    "Draws every texture of the archives on one PNG, each over a light and dark checkerboard so\n"
    "that transparency shows, under a heading per archive and labelled with its index, format\n"
    "and size. Each texture is scaled up by a whole number: by default so that its shorter side\n"
    "is at least 64 pixels, at most 8x; --scale N (1 to 64) scales every texture by N. A texture\n"
    "the editor cannot show gets a labelled empty cell. When -o names a folder (one that exists,\n"
    "or a path ending in /), each archive gets its own sheet there, named after the archive.";

}  // namespace quibor::cli
