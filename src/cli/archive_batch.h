#pragma once
// Edits of many archives written as one file: "recolor game.nds#a/1/8/8 ..." changes every particle
// archive of that NARC and writes the ROM image once, as import-all does.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/session.h"

namespace quibor::cli {

// Edits the open archive and adds what it did to the lines; false after saying why not (then
// nothing is written). Lines and messages start with the session's prefix, which names the
// archive when there are several.
using EditOpen = std::function<bool(Lines&)>;
// After every archive was edited: false after saying why nothing is to be written.
using BeforeSave = std::function<bool()>;

// Opens each archive `operands` name (one archive, or many: a NARC or ROM image named whole or
// in part, or several members of one), edits it, and saves them all once as `output`. Several
// archives must lie in one NARC or ROM image: `output` is that container.
int edit_and_save(Session& s, const std::vector<std::string>& operands, const std::string& output,
                  std::string_view step, const EditOpen& edit, const BeforeSave& before_save = {});

}  // namespace quibor::cli
