#pragma once
// The commands that look at archives without changing them: list, info, diff and sheet.
#include "cli/options.h"

namespace quibor::cli {

class Session;

inline constexpr int EXIT_DIFF_TROUBLE = 2;  // diff: a file that cannot be read or scanned

int run_list(Session& s, const Invocation& inv);
int run_info(Session& s, const Invocation& inv);
int run_diff(Session& s, const Invocation& inv);
int run_sheet(Session& s, const Invocation& inv);

}  // namespace quibor::cli
