#pragma once
// What import-all leaves unread in its folder: an edit under a name no archive takes (a member
// folder "000" for "0000") would otherwise be lost without a word.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

#include "cli/session.h"

namespace quibor::cli {

// Warns about each folder and PNG under `root` that is none of the folders in `taken` (those an
// import reads) and holds none of them: "warning: edit/a/1/8/000: no particle archive of
// big.nds is there". The folders of `taken` themselves are not looked into (their PNGs are
// matched to textures there). Gives how many were warned about.
std::size_t warn_unused_entries(Session& s, const std::filesystem::path& root,
                                const std::set<std::filesystem::path>& taken, const std::string& container);

// True for an entry the exit rule counts as an edit left unused: a folder or a PNG.
bool counts_as_unused(const std::filesystem::path& entry);

}  // namespace quibor::cli
