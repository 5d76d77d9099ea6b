#pragma once
// quibor-spa watch: every texture out to a folder, then each PNG saved there back in, at once.
#include "cli/options.h"

namespace quibor::cli {

class Session;

int run_watch(Session& s, const Invocation& inv);

}  // namespace quibor::cli
