/*
 * Describes the commands as constant data: a row holds a command's name, operand text, help,
 * operand limits, options and the function that runs it. The option arrays come first because the
 * rows refer to them, and some rows share an array. find_command picks a row by name, commands
 * gives out the whole table, and usage_of builds a usage text from a row's operands and options.
 * The pointers and views handed out refer to the table itself, which lasts as long as the program.
 */
#include "cli/command_table.h"

#include "cli/info_commands.h"
#include "cli/palette_commands.h"
#include "cli/transfer_commands.h"
#include "cli/watch_command.h"

namespace quibor::cli {

namespace {

// The options each command takes, in the order of its usage line.
constexpr std::string_view ARCHIVE_OUT = "the archive to write (it may be ARCHIVE itself)";
// Shared by the arrays behind list, diff, export-all, import and import-all; info has its own
// wording, as it gives one document per archive.
constexpr std::string_view JSON_HELP = "one JSON document on standard output, for scripts";

// Used by list and also by diff, so an option added here is offered by both and needs handling in
// run_list and run_diff. A rule gives the option's name, the kind of value it takes, the word that
// stands for the value, whether it must be given, and its help. A flag has ValueKind::none and an
// empty word.
constexpr OptionRule LIST_OPTIONS[] = {
    {opt::JSON, ValueKind::none, {}, Presence::optional, JSON_HELP},
};

// Shared by set-palette and set-color. The output is required, so writing over ARCHIVE happens
// only when its own name is given as the output, never because the option was forgotten.
constexpr OptionRule WRITES_ARCHIVE[] = {
    {opt::OUTPUT, ValueKind::path, "OUT.spa", Presence::required, ARCHIVE_OUT},
};
// Both are optional: with neither, the palette is printed as hex lines. The formats stand in one
// text with bars between them, so a new format needs its word there, in the help beside it and in
// the help of the palette command. That act works with -o only is a rule between two options;
// these rows mark each one optional by itself, and the tie is told in the command's help.
constexpr OptionRule PALETTE_OPTIONS[] = {
    {opt::FORMAT, ValueKind::choice, "hex|gpl|pal|act", Presence::optional,
     "the palette file's format: hex (the default), gpl, pal or act"},
    {opt::OUTPUT, ValueKind::path, "FILE", Presence::optional,
     "write the palette there instead of printing it"},
};
constexpr OptionRule COPY_PALETTE_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::path, "OUT.spa", Presence::required, ARCHIVE_OUT},
    {opt::FROM_ARCHIVE, ValueKind::path, "OTHER.spa", Presence::optional,
     "texture FROM is one of this archive"},
};
// MAP is the one option in these tables marked repeated: --map '#FF0000=#00FF00' --map
// '#0000FF=#FFFFFF' carries two replacements in one run. The list, the angle and the factors are
// declared as text, so these rules state no range for them. The quotes shown in the help matter,
// since a shell takes an unquoted word that starts with # as a comment.
constexpr OptionRule RECOLOR_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::path, "OUT.spa", Presence::required, ARCHIVE_OUT},
    {opt::TEXTURES, ValueKind::text, "LIST", Presence::optional, "only these textures, as 1,3-5"},
    {opt::HUE, ValueKind::text, "DEG", Presence::optional, "turn the hue by DEG degrees"},
    {opt::SATURATION, ValueKind::text, "F", Presence::optional, "multiply the chroma by F"},
    {opt::LIGHTNESS, ValueKind::text, "F", Presence::optional, "multiply the lightness by F"},
    {opt::MAP, ValueKind::text, "A=B", Presence::repeated,
     "replace colour A by B exactly: '#RRGGBB=#RRGGBB'"},
};
// Shared by export and export-all, so both describe the flag alike. It concerns paletted textures:
// one in DIRECT or COMP4x4 is written as RGBA in spite of it, as the help of export tells.
constexpr std::string_view INDEXED_HELP =
    "a paletted texture as an indexed PNG: its palette in its own order and its indices";
// There is no output option here: the file to write is the third operand, FILE.png, where
// export-all names its folder with an option.
constexpr OptionRule EXPORT_OPTIONS[] = {
    {opt::INDEXED, ValueKind::none, {}, Presence::optional, INDEXED_HELP},
};
// The output is a folder, as one run writes many files. FORCE matters when that folder already
// holds PNGs: one that shows another image than its texture gets the archive refused, and the flag
// lets it be replaced. It is off unless given, which keeps edited pictures from being lost when an
// export is run again.
constexpr OptionRule EXPORT_ALL_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::folder, "DIR", Presence::required, "the folder the PNGs go into"},
    {opt::INDEXED, ValueKind::none, {}, Presence::optional, INDEXED_HELP},
    {opt::FORCE,
     ValueKind::none,
     {},
     Presence::optional,
     "replace PNGs that show something else (edited ones)"},
    {opt::JSON, ValueKind::none, {}, Presence::optional, JSON_HELP},
};
// Shared by import and import-all, so an option added here is offered by both, and both help texts
// need a word on it. The lower PSNR decides: with --min-psnr 35, an import at 41 dB in colour and
// 33 dB in alpha counts as 33 and is refused. Without the option it would be written, and without
// a warning too, since the help sets that limit at 30.
constexpr OptionRule IMPORT_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::path, "OUT.spa", Presence::required, ARCHIVE_OUT},
    {opt::ORIGINAL_PALETTE,
     ValueKind::none,
     {},
     Presence::optional,
     "keep the texture's palette: each pixel takes its nearest colour"},
    {opt::DITHER, ValueKind::none, {}, Presence::optional, "spread the rounding error (Floyd-Steinberg)"},
    {opt::MIN_PSNR, ValueKind::text, "DB", Presence::optional,
     "refuse an import whose PSNR (the lower of colour and alpha) falls under DB"},
    {opt::JSON, ValueKind::none, {}, Presence::optional, JSON_HELP},
};
// RGBA turns the default of export around: watch writes indexed PNGs for paletted textures unless
// this flag is given, while export writes RGBA unless INDEXED is. The word for the output is OUT,
// not OUT.spa, because it is a whole NARC or ROM image when ARCHIVE names one. Dithering and a
// PSNR limit are not among the options here, though watch imports PNGs too.
constexpr OptionRule WATCH_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::path, "OUT", Presence::required,
     "the archive, NARC or ROM image to write at each save"},
    {opt::RGBA,
     ValueKind::none,
     {},
     Presence::optional,
     "export plain RGBA PNGs, also for paletted textures"},
};
// The same flag as in LIST_OPTIONS with another help text, so a change to one array does not reach
// the other command. With several archives the documents come as one list, which keeps the output
// a single JSON value.
constexpr OptionRule INFO_OPTIONS[] = {
    {opt::JSON, ValueKind::none, {}, Presence::optional, "one JSON document per archive, palettes included"},
};
// The limits 1 to 64 of SCALE are words in the help here, not part of the rule's data, so a change
// of the limits has to be repeated in this text and in the help of sheet. The last choice of
// BACKGROUND is a pattern and not a word to match: '#202020' is a valid value, which a plain
// comparison with the listed words would refuse. The output is declared as a path, although it may
// also name a folder.
constexpr OptionRule SHEET_OPTIONS[] = {
    {opt::OUTPUT, ValueKind::path, "SHEET.png", Presence::required,
     "the PNG to write, or a folder for one sheet per archive"},
    {opt::SCALE, ValueKind::number, "N", Presence::optional, "scale every texture by N, 1 to 64"},
    {opt::BACKGROUND, ValueKind::choice, "checker|black|white|#RRGGBB", Presence::optional,
     "what clear pixels show; a dark checkerboard by default"},
};

// The operand text and the operand limits are written separately and must agree by hand: set-color
// names four operands and has 4 for both limits, while a text with "..." goes with MANY as its
// upper limit. The fields must stand in the order Command declares them, and one left out takes
// its default; only diff gives exit_status and only watch gives long_lived. Help texts carry their
// own line breaks, with none after the last line. Names must stay distinct, or find_command
// reaches only the first.
const Command COMMANDS[] = {
    {.name = "list",
     .operands = "ARCHIVE",
     .summary = "the texture list, one summary line per texture",
     .help = "Prints one summary line per texture, as the editor's texture list shows it. For a NARC\n"
             "named without #N, one line per member: index, size and texture count of each particle\n"
             "archive, and the others named as such. For a DS ROM image (GAME.nds), one line per\n"
             "particle archive in it, loose or in a NARC: its operand (a/0/2/9#12), size and texture\n"
             "count.",
     .min_operands = 1,
     .max_operands = 1,
     .options = LIST_OPTIONS,
     .run = run_list},
    {.name = "palette",
     .operands = "ARCHIVE INDEX",
     .summary = "a texture's palette, one #RRGGBB per slot, or as a palette file",
     .help = "Prints the colour of each palette slot of texture INDEX as #RRGGBB, one per line, as\n"
             "the editor's swatches show it. --format gpl gives a GIMP palette, pal a JASC-PAL file\n"
             "and act an Adobe colour table (772 bytes with the count and, where colour 0 is drawn\n"
             "clear, transparent index 0; 768 for 256 colours without one; with -o only). -o FILE\n"
             "writes the palette there instead of printing it.",
     .min_operands = 2,
     .max_operands = 2,
     .options = PALETTE_OPTIONS,
     .run = run_palette_out},
    {.name = "set-palette",
     .operands = "ARCHIVE INDEX FILE",
     .summary = "palette slots 0..n-1 from a palette file, then Save",
     .help = "Reads the colours of FILE, a palette file in any of the formats `palette` writes (told\n"
             "apart by content, not by name), sets slots 0..n-1 of texture INDEX to them as the colour\n"
             "edit does (rounded to RGB555), and saves the archive as OUT.spa. A file with fewer\n"
             "colours than slots leaves the other slots as they are; one with more is refused. A slot\n"
             "that already holds its colour keeps its bytes, so a palette exported and set back gives\n"
             "the same archive. A hex file may hold blank lines and comment lines (\"# ...\" or \"; ...\");\n"
             "a colour table of 768 bytes, which does not say how many colours it holds, gives its first\n"
             "colours to the slots, and a line says how many were used. FILE - reads standard input.\n"
             "ARCHIVE may name many archives of one NARC or ROM image (a.narc, game.nds#a/1/8/8,\n"
             "'game.nds#data/*'): texture INDEX of each is set, and OUT is that NARC or ROM image, written\n"
             "once.",
     .min_operands = 3,
     .max_operands = 3,
     .options = WRITES_ARCHIVE,
     .run = run_set_palette},
    {.name = "copy-palette",
     .operands = "ARCHIVE FROM TO",
     .summary = "texture FROM's palette into texture TO, then Save",
     .help = "Sets the palette slots that textures FROM and TO both have to FROM's colours, and saves\n"
             "the archive as OUT.spa. With --from-archive, FROM is a texture of OTHER.spa. ARCHIVE may name\n"
             "many archives of one NARC or ROM image, as for set-palette: each is changed, and OUT, that\n"
             "NARC or ROM image, is written once.",
     .min_operands = 3,
     .max_operands = 3,
     .options = COPY_PALETTE_OPTIONS,
     .run = run_copy_palette},
    {.name = "recolor",
     .operands = "ARCHIVE...",
     .summary = "palettes of many textures recoloured at once, then Save",
     .help =
         "Changes the palettes of every paletted texture, or of those LIST names (as 1,3-5), and\n"
         "saves the archive as OUT.spa; texels and every other byte stay as they are. --hue turns\n"
         "the hue, --saturation and --lightness multiply chroma and lightness, all in OKLCH, a\n"
         "perceptual colour space (a colour that leaves sRGB keeps its hue and lightness and\n"
         "loses chroma). --map A=B ('#RRGGBB=#RRGGBB') replaces colour A by B exactly, in every\n"
         "slot that holds A as `palette` prints it; mapped slots take no other change. Slot 0 of a\n"
         "texture whose colour 0 is transparent is left alone; textures without a palette are\n"
         "named and skipped. Prints the slots that changed, texture by texture. Several archives, or\n"
         "a NARC or ROM image named whole or in part (game.nds#a/1/8/8, 'game.nds#data/**'), must lie\n"
         "in one NARC or ROM image: each archive is recoloured, and OUT, that container, is written once.",
     .min_operands = 1,
     .max_operands = MANY,
     .options = RECOLOR_OPTIONS,
     .run = run_recolor},
    {.name = "export",
     .operands = "ARCHIVE INDEX FILE.png",
     .summary = "\"Export PNG\" of one texture",
     .help = "Writes texture INDEX, decoded, to FILE.png (RGBA), as \"Export PNG\" does, and says where:\n"
             "\"Exported: texture 3 saved as fire.png\".\n"
             "\n"
             "--indexed writes a paletted texture as an indexed PNG for an indexed-mode editor (GIMP's\n"
             "Image > Mode > Indexed, Aseprite): PLTT4, PLTT16 and PLTT256 at 2, 4 or 8 bits, one\n"
             "palette entry per slot and each pixel its texel's index; A3I5 and A5I3 at 8 bits with\n"
             "256 entries, entry step * slots + slot the slot's colour at that alpha step. Shown by the\n"
             "PNG rules it is exactly the RGBA export. DIRECT and COMP4x4 have no palette and are\n"
             "written as RGBA, with a line that says so.",
     .min_operands = 3,
     .max_operands = 3,
     .options = EXPORT_OPTIONS,
     .run = run_export},
    {.name = "export-all",
     .operands = "ARCHIVE...",
     .summary = "\"Export all PNGs\" of one archive or several",
     .help = "Writes every texture of ARCHIVE as DIR/texture_NN.png, as \"Export all PNGs\" does.\n"
             "With several archives, each gets its own folder: DIR/<archive name>/texture_NN.png.\n"
             "A NARC named without #N exports each particle archive it holds into\n"
             "DIR/<narc name>/NNNN/texture_NN.png (NNNN the member's index), and a DS ROM image named\n"
             "without #PATH each of its particle archives into DIR/<path>/texture_NN.png, a NARC's\n"
             "members into DIR/<path>/NNNN/texture_NN.png (DIR/<rom name>/... with several archives).\n"
             "Textures the editor cannot decode are skipped with a warning. --indexed as for export.\n"
             "A PNG already in DIR that shows another image than its texture (one edited since) is not\n"
             "replaced: the archive is refused, naming the PNGs, unless --force is given.",
     .min_operands = 1,
     .max_operands = MANY,
     .options = EXPORT_ALL_OPTIONS,
     .run = run_export_all},
    {.name = "import",
     .operands = "ARCHIVE INDEX IMAGE.png",
     .summary = "\"Import PNG\" or \"Import (Original Palette)\" of one texture, then Save",
     .help = "Puts IMAGE.png into texture INDEX as \"Import PNG\" does (a paletted texture takes a new\n"
             "palette from the image) or, with --original-palette, as \"Import (Original Palette)\" does\n"
             "(every pixel takes the nearest colour of the texture's palette as ARCHIVE holds it), and\n"
             "saves the archive as OUT.spa (which may be ARCHIVE itself). Then prints how close the\n"
             "texture, decoded again, comes to the image: \"exact\", or the PSNR in dB of the red, green\n"
             "and blue channels over the pixels visible in the image (alpha above 0) and of the alpha\n"
             "channel over all pixels. When the new palette cannot hold every colour the image shows,\n"
             "a line says so: \"Palette: 16 slots (1 kept for transparency); the image's 37 colours\n"
             "were reduced to 15.\" Nothing is written when the import is refused.\n"
             "\n"
             "An indexed PNG as export --indexed writes it keeps its indices and alpha steps: a pixel\n"
             "moved to another entry changes only its texel, an entry recoloured only its slot (for\n"
             "A3I5 and A5I3, in every copy the pixels use); with --original-palette too, while the\n"
             "PNG's palette is the texture's own. Any other indexed PNG keeps its indices where every\n"
             "index a visible pixel uses is below the texture's palette slots; otherwise it is read by\n"
             "its colours, as an RGBA PNG, and a line says why: \"The PNG's palette has 47 entries\n"
             "for 8 slots: imported by its colours.\"\n"
             "\n"
             "A new palette has as many slots as the texture's palette in the archive (often 2 in game\n"
             "files); see them with: quibor-spa info ARCHIVE INDEX\n"
             "\n"
             "--dither spreads each pixel's rounding error onto its neighbours (serpentine\n"
             "Floyd-Steinberg in RGB, and in alpha for A3I5 and A5I3), so smooth shades come out as a\n"
             "fine mix of the palette's colours; it plays no part for a PNG with its own palette or a\n"
             "texture without one. Without it, nothing is dithered.\n"
             "\n"
             "An import whose PSNR, the lower of colour and alpha, falls under 30 dB gets a warning;\n"
             "--min-psnr DB refuses one under DB instead (exit status 1, nothing written).\n"
             "\n"
             "IMAGE.png - reads the PNG from standard input, so an export pipes into an import:\n"
             "quibor-spa export fx.spa 0 - | quibor-spa import fx.spa 0 - -o new.spa",
     .min_operands = 3,
     .max_operands = 3,
     .options = IMPORT_OPTIONS,
     .run = run_import},
    {.name = "import-all",
     .operands = "ARCHIVE DIR",
     .summary = "the import of every DIR/texture_NN.png, then Save",
     .help = "Imports every DIR/texture_NN.png (or texture_N.png) into texture NN, in order, as the\n"
             "import command does, and saves the archive as OUT.spa. A PNG that shows its texture\n"
             "exactly as the archive does is reported unchanged and skipped. Textures without a PNG\n"
             "keep their data; every other file of DIR is named in a warning; two files for one\n"
             "texture are refused. A DIR without any PNG for the archive is refused, unless the\n"
             "archive holds no texture at all. When any import is refused, every other one is still\n"
             "tried and reported, and nothing is written; so too when nothing was imported and a\n"
             "folder or PNG of DIR was left unused (an edit under a wrong name). --dither and\n"
             "--min-psnr as for import. Only what changed or failed is listed, then one line:\n"
             "\"6 textures imported, 2,508 unchanged, 0 refused\"; -v lists the unchanged ones too.\n"
             "\n"
             "For a NARC named without #N, the reverse of export-all: each NNNN/texture_NN.png of\n"
             "DIR/<narc name> (or of DIR itself) goes into member NNNN, and OUT is the whole NARC.\n"
             "For a DS ROM image named without #PATH, the same from DIR/<path>[/NNNN] into each of\n"
             "its particle archives, and OUT is the whole ROM image; an archive that would grow is\n"
             "refused, as it cannot grow inside the image.",
     .min_operands = 2,
     .max_operands = 2,
     .options = IMPORT_OPTIONS,
     .run = run_import_all},
    {.name = "set-color",
     .operands = "ARCHIVE INDEX SLOT '#RRGGBB'",
     .summary = "the colour edit of one palette slot, then Save",
     .help = "Sets palette slot SLOT of texture INDEX to the colour, as a click on the swatch does\n"
             "(stored as RGB555, so rounded to 5 bits a component), and saves the archive as OUT.spa.\n"
             "The '#' may be left out, and #RGB stands for #RRGGBB ('#f80' is '#ff8800').",
     .min_operands = 4,
     .max_operands = 4,
     .options = WRITES_ARCHIVE,
     .run = run_set_color},
    {.name = "info",
     .operands = "ARCHIVE... [INDEX...]",
     .summary = "what each texture is: format, size, palette slots, offset",
     .help = "Prints one line per texture (all, or those given by INDEX): its index, format, width x\n"
             "height, texel bytes, palette slots, whether colour 0 is transparent, the offset of its block,\n"
             "and a note for a texture the editor cannot show (COMP4x4 with compression data, or a size\n"
             "over the limit). The first operand is an archive; after it, one of digits only is an INDEX,\n"
             "unless a file has that name (HeartGold's files are named 9, 29...).\n"
             "With --json, prints one JSON document per archive for scripts, with each texture's palette\n"
             "as #RRGGBB texts; with several archives, a list of them. A byte of a path that is not\n"
             "part of UTF-8 is written as \\udcXX (XX the byte), so the JSON is always valid UTF-8.\n"
             "A NARC named without #N and without INDEX lists its members as list does, and so does a DS\n"
             "ROM image its particle archives.",
     .min_operands = 1,
     .max_operands = MANY,
     .options = INFO_OPTIONS,
     .run = run_info},
    {.name = "diff",
     .operands = "A.spa B.spa",
     .summary = "what differs between two archives, texture by texture",
     .help = "Compares two archives texture by texture and prints what differs: the palette slots and the\n"
             "number of texels of each texture (\"texture 3: palette slots 1, 4; 37 texels\"), its block\n"
             "header and further data, the bytes outside every texture block, and the texture count.\n"
             "Prints nothing when the files are identical. Two NARCs named without #N are compared\n"
             "member by member, each line after its member (\"member 3: texture 1: ...\"); members that\n"
             "are no particle archive are compared by their bytes. Two DS ROM images named without\n"
             "#PATH are compared particle archive by particle archive, matched by operand, each line\n"
             "after it (\"a/0/2/9#12: texture 1: ...\"); one more line says when the images differ\n"
             "anywhere else.",
     .min_operands = 2,
     .max_operands = 2,
     .options = LIST_OPTIONS,
     .run = run_diff,
     .exit_status =
         "Exit status: 0 identical, 1 different, 2 trouble (a file that cannot be read or scanned, or a\n"
         "usage error)."},
    {.name = "sheet",
     .operands = "ARCHIVE...",
     .summary = "every texture of the archives on one PNG",
     .help = "Draws every texture of the archives on one PNG, each over a dark checkerboard so that\n"
             "transparency and white glows show, labelled with its index, format and size. Each archive's\n"
             "textures are a group under its heading, in rows; the groups sit side by side in rows of a\n"
             "page up to 2048 pixels wide. Every texture keeps its own size times one whole number: by\n"
             "default the smallest that shows the median texture's longer side at 64 pixels or more, at\n"
             "most 8x; --scale N (1 to 64) gives N. --background black, white or #RRGGBB shows that\n"
             "colour through clear pixels instead of the checkerboard. A texture the editor cannot show\n"
             "gets a labelled empty cell. A NARC named without #N gives a heading per particle archive it\n"
             "holds, and so does a DS ROM image named without #PATH. When -o names a folder (one that\n"
             "exists, or a path ending in /), each archive gets its own sheet there, named after the\n"
             "archive. A sheet larger than an image may be (2048x2048 pixels in all) goes on pages:\n"
             "SHEET-1.png, SHEET-2.png..., and SHEET.txt beside them names the archives on each page, one\n"
             "\"SHEET-2.png: fx.narc#3\" line per archive and page.",
     .min_operands = 1,
     .max_operands = MANY,
     .options = SHEET_OPTIONS,
     .run = run_sheet},
    {.name = "watch",
     .operands = "ARCHIVE DIR",
     .summary = "export every texture to DIR, then import each PNG saved there, until Ctrl+C",
     .help = "Exports every texture of ARCHIVE into DIR as export-all --indexed names and writes them\n"
             "(--rgba: as plain RGBA PNGs), then waits. Each time a PNG in DIR is saved whole (by GIMP,\n"
             "Aseprite, Krita or any other program), it is imported as import-all imports it and OUT is\n"
             "written (OUT may be ARCHIVE itself, or the ROM image, so an emulator can reload it); the\n"
             "next save builds on OUT. A burst of writes, or a temporary file renamed over the PNG,\n"
             "counts once. An import that is refused is said and changes nothing. Ctrl+C ends it.",
     .min_operands = 2,
     .max_operands = 2,
     .options = WATCH_OPTIONS,
     .run = run_watch,
     .long_lived = true},
};

}  // namespace

// Gives the rows in the order written above, list first and watch last. Nothing is copied, and the
// view may be kept, because the array has static storage.
std::span<const Command> commands() {
  // The span takes its length from the array's type, so a row added to the table is included with
  // no count to update.
  return COMMANDS;
}

// Compares the whole name, case included: "import" does not find import-all, and neither "Import"
// nor "imp" finds anything. The result points into the table, so the caller may keep it and must
// not free it. It is null for an unknown name and has to be tested before use.
const Command* find_command(std::string_view name) {
  // Taken by reference because the row's address is returned; the address of a copy would dangle
  // as soon as the loop moved on.
  for (const auto& command : COMMANDS) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Joins the operand text and what options_usage makes of the same row's options, so an option
// added to an array reaches the usage line with no text to edit here. Nothing is put between the
// two parts, so a space there has to come from options_usage. The command's name is not in the
// result.
std::string usage_of(const Command& command) {
  return std::string(command.operands) + options_usage(command.options);
}

}  // namespace quibor::cli
