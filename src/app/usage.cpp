#include "app/usage.h"

#include <algorithm>

#ifndef QUIBOR_VERSION
#error "the build names the version"
#endif

namespace quibor::usage {

const std::string_view DESCRIPTION =
    "Opens the window of Quibor Spa Editor, for the textures stored inside Nintendo DS .spa particle\n"
    "archives: browse them in a list, look at each one zoomed beside its palette, change palette\n"
    "colours, export textures as PNG images, import PNG images back and save the archive. No byte\n"
    "outside the texel and palette areas ever changes.\n"
    "\n"
    "An ARCHIVE named on the command line opens as File > Open would open it. A NARC file (one that\n"
    "begins with \"NARC\") offers the particle archives it holds; the one chosen opens, and Save\n"
    "writes the whole NARC back.";

const std::vector<Entry> OPTIONS = {
    {"-h, --help", "this help, then exit"},
    {"--version", "the program's version, then exit"},
};

const std::vector<Entry> WINDOW = {
    {"File > Open", "asks for an archive (.spa, any other file, or a NARC) and lists its textures."},
    {"File > Save", "writes the archive under a name you choose (edited.spa or edited.narc at first)."},
    {"File > Exit", "closes the window; when there are unsaved changes it asks first."},
    {"Texture list (left)",
     "one row per texture: its number, format and size. A row chosen with the mouse or the arrow\n"
     "keys shows that texture. \"Export all PNGs\" below it writes every texture as a PNG into a\n"
     "folder you choose."},
    {"Palette (middle)", "the colours of the texture's palette; click a swatch to choose a new colour."},
    {"Preview (right)",
     "the texture, zoomed. \"Import PNG\" replaces it by a PNG of its size with a palette taken from\n"
     "the image; \"Import (Original Palette)\" matches the PNG against the palette the texture had\n"
     "when the archive was opened; \"Export PNG\" writes it as a PNG."},
};

const std::vector<Entry> KEYS = {
    {"Up, Down", "in the texture list: the texture above or below."},
    {"Left, Right", "in the texture list: scroll rows too wide for the panel sideways."},
    {"Mouse wheel", "over the preview: zoom in and out."},
    {"Left button drag", "over the preview: move the texture."},
};

std::string_view version() {
  return QUIBOR_VERSION;
}

std::string help() {
  std::size_t width = 0;
  for (const auto& [names, what] : OPTIONS) width = std::max(width, names.size());
  std::string text = "usage: " + std::string(PROGRAM) + " " + std::string(ARGUMENTS) + "\n\n" +
                     std::string(DESCRIPTION) + "\n\nOptions:\n";
  for (const auto& [names, what] : OPTIONS) {
    text += "  " + std::string(names) + std::string(width - names.size() + 3, ' ') + std::string(what) + "\n";
  }
  text += "\nThe window and its shortcuts: man " + std::string(PROGRAM) + "\n";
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
