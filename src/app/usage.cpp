/*
 * Holds the wording of the command line help as tables of names and texts, and builds the replies
 * that need no window. reply_without_window looks through the arguments and hands back either
 * help() or a version line; help() sets the description, the options and the keys in aligned
 * columns and refers to the manual page for the window. The tables are filled during static
 * initialization, so code that runs before main in another source file must not call help(). They
 * are text only: changing an entry here changes no shortcut or menu.
 */
#include "app/usage.h"

#include <algorithm>

#ifndef QUIBOR_VERSION
#error "the build names the version"
#endif

namespace quibor::usage {

// help() prints this as it stands, so the lines are broken by hand. The last line has no newline,
// because help() adds the line end and the blank line before the options itself.
const std::string_view DESCRIPTION =
    "Opens the window of Quibor Spa Editor, for the textures stored inside Nintendo DS .spa particle\n"
    "archives: browse them in a list, look at each one zoomed beside its palette, change palette\n"
    "colours, export textures as PNG images, import PNG images back and save the archive. No byte\n"
    "outside the texel and palette areas ever changes.\n"
    "\n"
    "An ARCHIVE named on the command line opens as File > Open would open it. A NARC file (one that\n"
    "begins with \"NARC\") offers the particle archives it holds; the one chosen opens, and Save\n"
    "writes the whole NARC back.\n"
    "\n"
    "A DS ROM image (.nds) offers every particle archive in its file system, loose ones and NARC\n"
    "members, in a list that narrows as you type; the one chosen opens, and Save writes the whole\n"
    "ROM image (\"edited.nds\" at first), changing only the bytes edited.";

// An entry here only describes an option: reply_without_window compares the arguments with its own
// literals, so a new option needs a change in both places. Each text must stay on one line,
// because the options loop in help() does not indent continuation lines as the keys loop does.
const std::vector<Entry> OPTIONS = {
    {"-h, --help", "this help, then exit"},
    {"--version", "the program's version, then exit"},
};

// help() does not print this table. A newline inside a text is a bare line break, so whatever lays
// the table out has to add its own indent.
const std::vector<Entry> WINDOW = {
    {"File > Open",
     "asks for an archive (.spa, any other file, a NARC or a ROM image) and lists its textures."},
    {"File > Save",
     "writes the archive, or the whole NARC or ROM image it came from, under a name you choose\n"
     "(edited.spa, edited.narc or edited.nds at first)."},
    {"File > Exit", "closes the window; when there are unsaved changes it asks first."},
    {"Texture list (left)",
     "one row per texture: its number, format and size. A row chosen with the mouse or the arrow\n"
     "keys shows that texture. \"Export all PNGs\" below it writes every texture as a PNG into a\n"
     "folder you choose."},
    {"Palette (middle)", "the colours of the texture's palette; click a swatch to choose a new colour."},
    {"Preview (right)",
     "the texture, zoomed. \"Import PNG\" replaces it by a PNG of its size with a palette taken from\n"
     "the image; \"Import (Original Palette)\" matches the PNG against the palette the texture had\n"
     "when the archive was opened; \"Export PNG\" writes it as a PNG, or, under the file type\n"
     "\"Indexed PNG, keeps the palette\", as an indexed PNG with the texture's palette and indices."},
};

// The shortcuts themselves are bound in MainWindow's attach_keys, attach_tools and
// attach_edit_loop; a key changed there has to be changed here by hand. The longest name sets the
// text column for the whole table in help(), so one long name moves every text to the right.
const std::vector<Entry> KEYS = {
    {"Ctrl+O", "File > Open."},
    {"Ctrl+S", "File > Save."},
    {"Ctrl+Q", "File > Exit, after the question about unsaved changes."},
    {"Ctrl+E", "Export PNG of the selected texture."},
    {"Ctrl+I", "Import PNG into the selected texture."},
    {"Ctrl+Shift+E",
     "Edit in image editor: the selected texture opens in QUIBOR_IMAGE_EDITOR (a command line with\n"
     "%f for the file) or the desktop's PNG program; each save comes back as one undo step."},
    {"Alt+F, F10", "opens the File menu."},
    {"Tab, Shift+Tab",
     "move between the texture list, \"Export all PNGs\", the palette and the preview's buttons;\n"
     "Space or Enter presses the button that has the focus."},
    {"Arrow keys, Home, End", "in the palette: the swatch beside, above or below, the first, the last."},
    {"Enter, Space", "in the palette: the colour chooser for the swatch with the focus ring."},
    {"Ctrl++, Ctrl+=, Ctrl+-", "zoom the preview in or out, one wheel step each."},
    {"Ctrl+0", "the preview back to zoom 1 and no pan."},
    {"Ctrl+Z", "undo the last change; the texture it changed is selected and shown."},
    {"Ctrl+Shift+Z, Ctrl+Y", "redo the change last undone."},
    {"Up, Down", "in the texture list: the texture above or below."},
    {"Left, Right", "in the texture list: scroll rows too wide for the panel sideways."},
    {"Mouse wheel", "over the preview: zoom in and out."},
    {"Left button drag", "over the preview: move the texture."},
    {"Right button", "on a texture row (which it selects first) or on the palette: the menu below."},
    {"Right button on the preview",
     "what shows behind transparent texels: the canvas colour (at first), a checkerboard, black or\n"
     "white, for the rest of the session."},
    {"Drop an archive",
     "a .spa, .bin, .narc or .nds file dropped on the window opens as File > Open would open it,\n"
     "after the question about unsaved changes."},
    {"Drop a PNG",
     "on a texture row, or on the preview (the texture shown): asks for a new or the original\n"
     "palette, then imports it there."},
};

// show_tools_menu spells its entries out itself, with & marks and shortcuts added, so a renamed
// entry has to be renamed here too. The ellipsis takes three bytes in UTF-8 but one column on
// screen, so padding by size(), as help() does for its tables, would misalign these names.
const std::vector<Entry> MENU_ITEMS = {
    {"Undo, Redo", "as Ctrl+Z and Ctrl+Y; each names the change it undoes or redoes."},
    {"Export palette\u2026",
     "writes the texture's palette as hex, GIMP (GPL), JASC-PAL or ACT, by the chosen filter."},
    {"Load palette\u2026",
     "reads a palette file of one of those formats into the texture's first palette slots."},
    {"Copy palette from\u2026", "gives the texture the colours of another texture of the archive."},
    {"Recolour\u2026",
     "turns the hue (degrees) and scales the saturation and lightness of this texture's palette or\n"
     "of every one; the preview follows the values, OK is one undo step, Cancel changes nothing."},
    {"Export all as indexed PNGs\u2026",
     "Export all PNGs with each paletted texture as an indexed PNG: its palette and indices kept."},
    {"Import with dithering\u2026", "Import PNG with Floyd-Steinberg dithering."},
    {"Import (original palette) with dithering\u2026", "Import (Original Palette) with dithering."},
    {"Edit in image editor\u2026", "as Ctrl+Shift+E."},
};

std::string_view version() {
  return QUIBOR_VERSION;
}

std::string help() {
  // The longest option name, "-h, --help", has 10 characters, so the texts start after 2 + 10 + 3
  // = 15 columns, and "--version" with its 9 characters gets 4 spaces.
  std::size_t width = 0;
  for (const auto& [names, what] : OPTIONS) width = std::max(width, names.size());
  std::string text = "usage: " + std::string(PROGRAM) + " " + std::string(ARGUMENTS) + "\n\n" +
                     std::string(DESCRIPTION) + "\n\nOptions:\n";
  for (const auto& [names, what] : OPTIONS) {
    // width is the largest size in this table, so the unsigned subtraction cannot wrap, and the 3
    // keeps a gap even after the longest name.
    text += "  " + std::string(names) + std::string(width - names.size() + 3, ' ') + std::string(what) + "\n";
  }
  // The keys get a width of their own; sharing one would push the short options table as far right
  // as the longest key name needs.
  std::size_t key_width = 0;
  for (const auto& [names, what] : KEYS) key_width = std::max(key_width, names.size());
  text += "\nKeys and mouse in the window:\n";
  for (const auto& [names, what] : KEYS) {
    // Continuation lines line up under the first.
    std::string body(what);
    // The same sum as the first line's prefix: two spaces, the padded name and the gap of three.
    // With a longest name of 27 characters that is 32 spaces.
    const std::string indent(2 + key_width + 3, ' ');
    // The search resumes just after the newline it found. The indent inserted there holds no
    // newline, so the next hit is the text's own next line break and the loop ends after the last
    // one.
    for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) {
      body.insert(at + 1, indent);
    }
    text += "  " + std::string(names) + std::string(key_width - names.size() + 3, ' ') + body + "\n";
  }
  text += "\nThe window and its right-click menu: man " + std::string(PROGRAM) + "\n";
  return text;
}

std::optional<std::string> reply_without_window(const std::vector<std::string_view>& args) {
  for (const std::string_view arg : args) {
    if (arg == "-h" || arg == "--help") return help();
    if (arg == "--version") return std::string(PROGRAM) + " " + std::string(version()) + "\n";
  }
  return std::nullopt;
}

}  // namespace quibor::usage
