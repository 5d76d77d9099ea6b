/*
 * Finds folders and PNGs in an import folder that no archive reads, and warns about each. The
 * folders above the taken ones are collected first, then the walk descends through those alone and
 * reports other entries without looking inside them. Paths are matched as spelled, so the taken
 * ones must begin with root exactly as it is given.
 */
#include "cli/unused_entries.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/utf8_path.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NO_ARCHIVE_THERE = "{}: no particle archive of {} is there";

bool is_png_name(const fs::path& entry) {
  std::string ext = utf8_text(entry.extension());
  // "A.PNG" counts too; the unsigned char parameter matters because tolower is undefined for
  // negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png";
}

// `shown` is `folder` as the messages name it: the paths joined with "/" on every system.
std::size_t walk(Session& s, const fs::path& folder, const std::string& shown,
                 const std::set<fs::path>& taken, const std::set<fs::path>& leads,
                 const std::string& container) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the warnings in the same order on each run.
  std::sort(entries.begin(), entries.end());
  std::size_t unused = 0;
  for (const fs::path& entry : entries) {
    // Tested before leads, so a taken folder that also holds another taken one is still not
    // entered.
    if (taken.count(entry) != 0) continue;
    if (leads.count(entry) != 0) {
      unused += walk(s, entry, join_path(shown, utf8_text(entry.filename())), taken, leads, container);
    } else if (counts_as_unused(entry)) {
      s.warn(texts::fill(NO_ARCHIVE_THERE, {join_path(shown, utf8_text(entry.filename())), container}));
      ++unused;
    }
  }
  return unused;
}

}  // namespace

bool counts_as_unused(const fs::path& entry) {
  std::error_code ec;
  return fs::is_directory(entry, ec) || is_png_name(entry);
}

std::size_t warn_unused_entries(Session& s, const fs::path& root, const std::set<fs::path>& taken,
                                const std::string& container) {
  std::set<fs::path> leads;  // folders on the way from root to a taken one
  for (const fs::path& folder : taken) {
    // With root "edit", a taken "edit/a/1/0000" adds "edit/a/1" and "edit/a". The length test ends
    // the climb for a folder that is not below root.
    for (fs::path up = folder.parent_path();
         !up.empty() && up != root && up.string().size() > root.string().size(); up = up.parent_path()) {
      // A folder already in the set had its own parents added then, so the climb can stop.
      if (!leads.insert(up).second) break;
    }
  }
  return walk(s, root, utf8_text(root), taken, leads, container);
}

}  // namespace quibor::cli
