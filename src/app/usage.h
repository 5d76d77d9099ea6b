#pragma once
// What quibor-spa-editor says about itself without opening a window: --help and --version, and
// the texts of its manual page quibor-spa-editor(1), so the two never disagree. No Qt here: these
// are answered before the application object exists, so they need no display.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibor::usage {

using Entry = std::pair<std::string_view, std::string_view>;  // a name, what it is or does

inline constexpr std::string_view PROGRAM = "quibor-spa-editor";
inline constexpr std::string_view SUMMARY = "edit the textures inside Nintendo DS .spa particle archives";
inline constexpr std::string_view ARGUMENTS = "[ARCHIVE]";
extern const std::string_view DESCRIPTION;
extern const std::vector<Entry> OPTIONS;
extern const std::vector<Entry> WINDOW;      // menus, panels and buttons
extern const std::vector<Entry> KEYS;        // keyboard shortcuts, mouse actions and drops
extern const std::vector<Entry> MENU_ITEMS;  // the right-click menu

// The version this build was made from.
std::string_view version();

// The text --help prints.
std::string help();

// What to print when the arguments (argv[1] onwards) ask for the help or the version; nothing
// when the window should open.
std::optional<std::string> reply_without_window(const std::vector<std::string_view>& args);

}  // namespace quibor::usage
