#pragma once
// "Did you mean" for a misspelt command or option.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quibor::cli {

// The candidate nearest to `typed` by edits (insert, delete, replace, swap of two neighbours),
// when it is within two edits and nearer than every other candidate; nothing otherwise, or when
// `typed` is itself a candidate.
std::optional<std::string> nearest_within_two(std::string_view typed,
                                              std::span<const std::string_view> candidates);

// "; did you mean 'export'?" for a suggestion, "" for none.
std::string did_you_mean(const std::optional<std::string>& suggestion);

}  // namespace quibor::cli
