/*
 * Picks the one candidate a mistyped word most plausibly meant and words it as the tail of a
 * message. The typed word is measured against the candidates one by one with an edit-distance
 * table, and an empty result stands for no clear winner. did_you_mean turns that into an empty
 * string, so a caller can append it without a test.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <vector>

namespace quibor::cli {

namespace {

constexpr std::size_t MAX_EDITS = 2;

// Optimal string alignment distance: a swap of two neighbouring letters counts as one edit,
// the commonest slip when typing.
std::size_t edits_between(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // d[i][j] is the distance between the first i letters of a and the first j of b; the extra row
  // and column stand for an empty prefix.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // For "ab" and "ba", replacements alone give 2, while d[0][0] + 1 gives 1. The bounds on i
      // and j keep the lookups two back inside the table.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

std::optional<std::string> nearest_within_two(std::string_view typed,
                                              std::span<const std::string_view> candidates) {
  std::optional<std::string_view> best;
  // Starting at 3 means a candidate three or more edits away never becomes best.
  std::size_t best_edits = MAX_EDITS + 1;
  bool tied = false;
  for (const std::string_view candidate : candidates) {
    const std::size_t edits = edits_between(typed, candidate);
    if (edits == 0) return std::nullopt;
    if (edits < best_edits) {
      best = candidate;
      best_edits = edits;
      // A nearer candidate ends a tie among farther ones: distances 2, 2, 1 give the third.
      tied = false;
    } else if (edits == best_edits) {
      tied = true;
    }
  }
  if (!best || tied) return std::nullopt;
  return std::string(*best);
}

std::string did_you_mean(const std::optional<std::string>& suggestion) {
  return suggestion ? "; did you mean '" + *suggestion + "'?" : std::string();
}

}  // namespace quibor::cli
