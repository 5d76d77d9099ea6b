#pragma once
// The nearest of a set of centres for each of many points, found exactly but without looking at
// every centre: the quantiser's k-means passes and its final pixel search share it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quibor::nearest {

inline constexpr std::size_t CHANNELS = 3;

template <class A, class B>
double distance_sq(const A& a, const B& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < CHANNELS; ++k) {
    const double diff = static_cast<double>(a[k]) - static_cast<double>(b[k]);
    d += diff * diff;
  }
  return d;
}

// For each centre c, the other centres that can be nearer than c to some point starting at c,
// by increasing distance from c. A centre more than twice as far from c as the farthest such
// point cannot be (triangle inequality), so the lists stay short once clusters settle.
struct Neighbours {
  struct Entry {
    double dist;  // squared distance from the list's centre
    std::uint32_t index;
    bool operator<(const Entry& o) const { return dist < o.dist || (dist == o.dist && index < o.index); }
  };
  std::vector<Entry> entries;
  std::vector<std::size_t> start;  // list of centre c: entries[start[c], start[c + 1])
};

template <class C>
Neighbours neighbours_of(const std::vector<C>& centres, const std::vector<double>& radius_sq) {
  const std::size_t k = centres.size();
  // Plain arrays per channel so the distance row vectorises.
  std::array<std::vector<double>, CHANNELS> axis;
  for (std::size_t a = 0; a < CHANNELS; ++a) {
    axis[a].resize(k);
    for (std::size_t j = 0; j < k; ++j) axis[a][j] = static_cast<double>(centres[j][a]);
  }
  std::vector<double> row(k);
  Neighbours nb;
  nb.start.reserve(k + 1);
  for (std::size_t c = 0; c < k; ++c) {
    nb.start.push_back(nb.entries.size());
    for (std::size_t j = 0; j < k; ++j) {
      const double dr = axis[0][j] - axis[0][c], dg = axis[1][j] - axis[1][c], db = axis[2][j] - axis[2][c];
      row[j] = dr * dr + dg * dg + db * db;
    }
    const double reach = 4.0 * radius_sq[c];
    for (std::size_t j = 0; j < k; ++j) {
      if (j != c && row[j] <= reach) nb.entries.push_back({row[j], static_cast<std::uint32_t>(j)});
    }
    std::sort(nb.entries.begin() + static_cast<std::ptrdiff_t>(nb.start.back()), nb.entries.end());
  }
  nb.start.push_back(nb.entries.size());
  return nb;
}

// Gives each of `count` points (point(i)) its nearest centre, the lowest index winning a tie;
// label[i] holds a starting centre on entry. The result does not depend on the start. Gives
// the number of labels that changed.
template <class C, class PointOf>
std::size_t assign_nearest(std::size_t count, PointOf point, const std::vector<C>& centres,
                           std::vector<std::uint32_t>& label) {
  std::vector<double> radius_sq(centres.size(), 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    radius_sq[label[i]] = std::max(radius_sq[label[i]], distance_sq(point(i), centres[label[i]]));
  }
  const Neighbours nb = neighbours_of(centres, radius_sq);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto p = point(i);
    const std::uint32_t current = label[i];
    double best_d = distance_sq(p, centres[current]);
    const double bound = 4.0 * best_d;
    std::uint32_t best = current;
    for (std::size_t e = nb.start[current]; e < nb.start[current + 1] && nb.entries[e].dist <= bound; ++e) {
      const std::uint32_t j = nb.entries[e].index;
      const double d = distance_sq(p, centres[j]);
      if (d < best_d || (d == best_d && j < best)) {
        best = j;
        best_d = d;
      }
    }
    changed += best != current ? 1 : 0;
    label[i] = best;
  }
  return changed;
}

}  // namespace quibor::nearest
