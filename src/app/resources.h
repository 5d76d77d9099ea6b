#pragma once
// Where the program finds its resource files (the window icon).
#include <filesystem>
#include <string>

namespace quibor {

// Folder name of the program's data below <prefix>/share.
inline constexpr const char* DATA_FOLDER_NAME = "quibor-spa-editor";

// The resource folder for a program in `program_dir`: its installed data folder
// (program_dir/<relative data path>, e.g. ../share/quibor-spa-editor) when that folder exists,
// otherwise `working_dir`. Never fails.
std::filesystem::path resource_folder(const std::filesystem::path& program_dir,
                                      const std::filesystem::path& working_dir);

// The resource folder of this program (its folder from Qt, the absolute current working
// directory) joined with `relative_path`. Needs a QCoreApplication for the program folder.
std::filesystem::path resource_path(const std::string& relative_path);

}  // namespace quibor
