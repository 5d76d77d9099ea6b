#pragma once
// The commands that move textures between archives and PNG files: export, export-all, import
// and import-all.
#include "cli/options.h"

namespace quibor::cli {

class Session;

int run_export(Session& s, const Invocation& inv);
int run_export_all(Session& s, const Invocation& inv);
int run_import(Session& s, const Invocation& inv);
int run_import_all(Session& s, const Invocation& inv);

}  // namespace quibor::cli
