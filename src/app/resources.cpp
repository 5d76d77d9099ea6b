/*
 * Builds a resource's path from the installed data folder or else the working directory, without
 * checking that the file itself exists.
 */
#include "app/resources.h"

#include <QCoreApplication>
#include <system_error>

#ifndef QUIBOR_DATA_RELATIVE_TO_BIN
#define QUIBOR_DATA_RELATIVE_TO_BIN "../share/quibor-spa-editor"
#endif

namespace quibor {

std::filesystem::path resource_folder(const std::filesystem::path& program_dir,
                                      const std::filesystem::path& working_dir) {
  std::error_code ec;
  const auto data = (program_dir / QUIBOR_DATA_RELATIVE_TO_BIN).lexically_normal();
  // An empty program_dir must be ruled out first, or the relative path would be looked up from the
  // working directory. The error_code overload returns false on failure instead of throwing.
  if (!program_dir.empty() && std::filesystem::is_directory(data, ec)) return data;
  return working_dir;
}

std::filesystem::path resource_path(const std::string& relative_path) {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) cwd.clear();
  // Without an application object the folder stays empty, which selects the working directory.
  const QString app_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return resource_folder(std::filesystem::path(app_dir.toStdString()), cwd) / relative_path;
}

}  // namespace quibor
