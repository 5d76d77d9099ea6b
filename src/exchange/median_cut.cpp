// The median-cut quantiser. Pixels are grouped (by RGB555 cell, or by exact colour when few
// cells are occupied) into weighted points; boxes of points are split where the summed squared
// error of the two halves is smallest; a few k-means passes refine the box means; then every
// pixel takes the exact nearest entry of the rounded palette, or, for a palette a texture will
// store, of the palette held to RGB555 colours (rounding afterwards would move entries off the
// pixels they were chosen for). Entries come out most used first. Deterministic throughout.
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/rgb555.h"
#include "exchange/distinct_colors.h"
#include "exchange/nearest_centres.h"
#include "exchange/palette_sources.h"

namespace quibor {
namespace {

constexpr int MAX_COLORS = 256;
constexpr int KMEANS_MAX_PASSES = 20;
constexpr int PIXEL_PASSES = 1;
// Passes over the pixels with the entries held to RGB555 colours; as the pass over the pixels
// above, one takes most of what more would give.
constexpr int GRID_PASSES = 1;
// k-means stops once fewer than one item in this many changes its centre.
constexpr std::size_t KMEANS_SETTLED = 1000;
constexpr auto key_of = DistinctColors::key_of;
using nearest::assign_nearest;
using nearest::CHANNELS;
using nearest::distance_sq;
using nearest::Neighbours;
using nearest::neighbours_of;
constexpr std::size_t MAX_BUCKETS = 256;
// Grouping by the RGB555 cell loses nothing that survives in a DS palette, and bounds the
// points to 32768 however many colours the image has.
constexpr std::size_t CELL_BITS = 5;
constexpr std::size_t CELL_COUNT = std::size_t{1} << (3 * CELL_BITS);

using Rgb = std::array<std::uint8_t, CHANNELS>;
using Point = std::array<double, CHANNELS>;

Rgb rgb_of(RgbTriple t) {
  return {t.r, t.g, t.b};
}

// Weighted sums of a set of pixels; enough to give its mean and its squared error.
struct Moments {
  std::int64_t w = 0;
  std::array<std::int64_t, CHANNELS> s{};
  std::int64_t sq = 0;

  void add(const Rgb& c, std::int64_t weight) {
    w += weight;
    for (std::size_t a = 0; a < CHANNELS; ++a) s[a] += weight * c[a];
    sq += weight * (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  void add(const Moments& m) {
    w += m.w;
    for (std::size_t a = 0; a < CHANNELS; ++a) s[a] += m.s[a];
    sq += m.sq;
  }
  Moments minus(const Moments& m) const {
    Moments out = *this;
    out.w -= m.w;
    for (std::size_t a = 0; a < CHANNELS; ++a) out.s[a] -= m.s[a];
    out.sq -= m.sq;
    return out;
  }
  double sse() const {
    if (w == 0) return 0.0;
    double mean_sq = 0.0;
    for (std::size_t a = 0; a < CHANNELS; ++a)
      mean_sq += static_cast<double>(s[a]) * static_cast<double>(s[a]);
    return static_cast<double>(sq) - mean_sq / static_cast<double>(w);
  }
  Point mean() const {
    Point p{};
    for (std::size_t a = 0; a < CHANNELS; ++a) p[a] = static_cast<double>(s[a]) / static_cast<double>(w);
    return p;
  }
};

// A group of pixels treated as one weighted point at their mean.
struct Item {
  Rgb pos{};                // where the group lies on each axis for cutting
  std::uint32_t group = 0;  // the cell or the distinct colour it stands for
  Moments m;
  Point mean{};
};

// ---- grouping the pixels ---------------------------------------------------------------------

constexpr std::array<std::uint8_t, 256> make_c5_table() {
  std::array<std::uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((62 * v + 255) / 510);
  return t;
}
constexpr std::array<std::uint8_t, 256> C5 = make_c5_table();

std::uint32_t cell_of(RgbTriple t) {
  return (static_cast<std::uint32_t>(C5[t.r]) << (2 * CELL_BITS)) |
         (static_cast<std::uint32_t>(C5[t.g]) << CELL_BITS) | C5[t.b];
}

// One item per occupied RGB555 cell, cutting positions being the cell coordinates.
std::vector<Item> cell_items(const std::vector<RgbTriple>& pixels,
                             const std::vector<std::uint32_t>& cell_of_pixel) {
  std::vector<Moments> cells(CELL_COUNT);
  for (std::size_t i = 0; i < pixels.size(); ++i) cells[cell_of_pixel[i]].add(rgb_of(pixels[i]), 1);
  std::vector<Item> items;
  constexpr std::uint32_t mask = (1u << CELL_BITS) - 1;
  for (std::uint32_t cell = 0; cell < CELL_COUNT; ++cell) {
    if (cells[cell].w == 0) continue;
    const Rgb pos{static_cast<std::uint8_t>(cell >> (2 * CELL_BITS)),
                  static_cast<std::uint8_t>((cell >> CELL_BITS) & mask),
                  static_cast<std::uint8_t>(cell & mask)};
    items.push_back({pos, cell, cells[cell], cells[cell].mean()});
  }
  return items;
}

// One item per distinct colour, cutting positions being the channel values.
std::vector<Item> color_items(const DistinctColors& distinct) {
  std::vector<Item> items(distinct.colors().size());
  for (std::uint32_t id = 0; id < items.size(); ++id) {
    items[id].pos = distinct.colors()[id];
    items[id].group = id;
    items[id].m.add(distinct.colors()[id], distinct.counts()[id]);
    items[id].mean = items[id].m.mean();
  }
  return items;
}

// ---- median cut ------------------------------------------------------------------------------

// A box: items [begin, end) of the working array, and its best cut found when it was made.
struct Box {
  std::size_t begin = 0;
  std::size_t end = 0;
  Moments total;
  double gain = 0.0;  // error removed by the best cut; 0 when it cannot be cut
  std::size_t axis = 0;
  int cut = 0;  // items with pos[axis] <= cut go left
};

// Finds the cut of `box` that leaves the least summed squared error in its two halves, over
// every axis and every position between occupied ones.
void find_best_cut(Box& box, const std::vector<Item>& items) {
  box.gain = 0.0;
  const double whole = box.total.sse();
  std::array<Moments, MAX_BUCKETS> bucket;
  for (std::size_t axis = 0; axis < CHANNELS; ++axis) {
    int lo = static_cast<int>(MAX_BUCKETS), hi = -1;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      lo = std::min<int>(lo, items[i].pos[axis]);
      hi = std::max<int>(hi, items[i].pos[axis]);
    }
    if (lo >= hi) continue;
    std::fill(bucket.begin() + lo, bucket.begin() + hi + 1, Moments{});
    for (std::size_t i = box.begin; i < box.end; ++i) bucket[items[i].pos[axis]].add(items[i].m);
    Moments left;
    for (int v = lo; v < hi; ++v) {
      left.add(bucket[static_cast<std::size_t>(v)]);
      if (left.w == 0) continue;
      const double gain = whole - left.sse() - box.total.minus(left).sse();
      if (gain > box.gain) {
        box.gain = gain;
        box.axis = axis;
        box.cut = v;
      }
    }
  }
}

Box make_box(const std::vector<Item>& items, std::size_t begin, std::size_t end) {
  Box box;
  box.begin = begin;
  box.end = end;
  for (std::size_t i = begin; i < end; ++i) box.total.add(items[i].m);
  find_best_cut(box, items);
  return box;
}

// Splits boxes, always the one whose cut removes the most error, until there are n boxes or
// no box holds two items.
std::vector<Box> median_cut_boxes(std::vector<Item>& items, std::size_t n) {
  std::vector<Box> boxes{make_box(items, 0, items.size())};
  while (boxes.size() < n) {
    auto best = std::max_element(boxes.begin(), boxes.end(),
                                 [](const Box& a, const Box& b) { return a.gain < b.gain; });
    if (best->gain <= 0.0) break;
    const Box parent = *best;
    auto first = items.begin() + static_cast<std::ptrdiff_t>(parent.begin);
    auto last = items.begin() + static_cast<std::ptrdiff_t>(parent.end);
    const auto mid = static_cast<std::size_t>(
        std::partition(first, last, [&](const Item& it) { return it.pos[parent.axis] <= parent.cut; }) -
        items.begin());
    *best = make_box(items, parent.begin, mid);
    boxes.push_back(make_box(items, mid, parent.end));
  }
  return boxes;
}

// ---- the palette -----------------------------------------------------------------------------

// Box means refined by weighted k-means over the items. label[i] is item i's centre on return.
std::vector<Point> refined_centres(const std::vector<Item>& items, const std::vector<Box>& boxes,
                                   std::vector<std::uint32_t>& label) {
  std::vector<Point> centres;
  label.assign(items.size(), 0);
  for (const Box& b : boxes) {
    for (std::size_t i = b.begin; i < b.end; ++i) label[i] = static_cast<std::uint32_t>(centres.size());
    centres.push_back(b.total.mean());
  }
  const auto mean_of = [&](std::size_t i) { return items[i].mean; };
  for (int pass = 0; pass < KMEANS_MAX_PASSES; ++pass) {
    const std::size_t moved = assign_nearest(items.size(), mean_of, centres, label);
    if (moved == 0) break;
    std::vector<Moments> sums(centres.size());
    for (std::size_t i = 0; i < items.size(); ++i) sums[label[i]].add(items[i].m);
    // A centre left without items keeps its place; if no pixel takes it, it is dropped later.
    for (std::size_t j = 0; j < centres.size(); ++j) {
      if (sums[j].w > 0) centres[j] = sums[j].mean();
    }
    if (moved * KMEANS_SETTLED <= items.size()) break;
  }
  return centres;
}

Rgb rounded(const Point& p) {
  Rgb out{};
  for (std::size_t a = 0; a < CHANNELS; ++a)
    out[a] = static_cast<std::uint8_t>(std::clamp(p[a] + 0.5, 0.0, 255.0));
  return out;
}

// Fills `out` from a palette and each pixel's entry, dropping the entries no pixel uses. The
// entries go most used first, counting only pixels that `seen` marks (all when it is empty),
// ties in palette order, so the order follows what the image shows and never first-met chance.
void emit(const std::vector<Rgb>& palette, const std::vector<std::uint32_t>& pixel_entry,
          const std::vector<bool>& seen, QuantizedImage& out) {
  std::vector<std::uint64_t> use(palette.size(), 0);
  std::vector<bool> used(palette.size(), false);
  for (std::size_t i = 0; i < pixel_entry.size(); ++i) {
    used[pixel_entry[i]] = true;
    if (seen.empty() || seen[i]) ++use[pixel_entry[i]];
  }
  std::vector<std::uint32_t> order;
  for (std::uint32_t j = 0; j < palette.size(); ++j) {
    if (used[j]) order.push_back(j);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return use[a] > use[b]; });
  std::vector<std::uint32_t> renumber(palette.size(), 0);
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    renumber[order[k]] = k;
    out.palette_values.insert(out.palette_values.end(), palette[order[k]].begin(), palette[order[k]].end());
  }
  out.indices.resize(pixel_entry.size());
  for (std::size_t i = 0; i < pixel_entry.size(); ++i)
    out.indices[i] = static_cast<std::uint8_t>(renumber[pixel_entry[i]]);
}

int distance_sq_int(RgbTriple p, const Rgb& c) {
  const int dr = p.r - c[0], dg = p.g - c[1], db = p.b - c[2];
  return dr * dr + dg * dg + db * db;
}

// Gives every pixel its exact nearest palette entry, the lowest index winning a tie; entry[i]
// holds a starting guess on entry, which speeds the search but does not change its result.
void assign_pixels(const std::vector<RgbTriple>& pixels, const std::vector<Rgb>& palette,
                   std::vector<std::uint32_t>& entry) {
  std::vector<double> radius_sq(palette.size(), 0.0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto d = static_cast<double>(distance_sq_int(pixels[i], palette[entry[i]]));
    radius_sq[entry[i]] = std::max(radius_sq[entry[i]], d);
  }
  const Neighbours nb = neighbours_of(palette, radius_sq);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t current = entry[i];
    int best_d = distance_sq_int(pixels[i], palette[current]);
    const double bound = 4.0 * best_d;
    std::uint32_t best = current;
    for (std::size_t e = nb.start[current]; e < nb.start[current + 1] && nb.entries[e].dist <= bound; ++e) {
      const std::uint32_t j = nb.entries[e].index;
      const int d = distance_sq_int(pixels[i], palette[j]);
      if (d < best_d || (d == best_d && j < best)) {
        best = j;
        best_d = d;
      }
    }
    entry[i] = best;
  }
}

// Moves every entry to the rounded mean of its pixels; true when one moved.
bool move_to_pixel_means(const std::vector<RgbTriple>& pixels, const std::vector<std::uint32_t>& entry,
                         std::vector<Rgb>& palette) {
  std::vector<Moments> sums(palette.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) sums[entry[i]].add(rgb_of(pixels[i]), 1);
  bool moved = false;
  for (std::size_t j = 0; j < palette.size(); ++j) {
    if (sums[j].w == 0) continue;
    const Rgb mean = rounded(sums[j].mean());
    moved = moved || mean != palette[j];
    palette[j] = mean;
  }
  return moved;
}

// ---- entries on the RGB555 colours ---------------------------------------------------------

constexpr std::array<std::uint8_t, 32> make_c8_table() {
  std::array<std::uint8_t, 32> t{};
  for (int v = 0; v < 32; ++v) t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(c5_to_c8(v));
  return t;
}
constexpr std::array<std::uint8_t, 32> C8 = make_c8_table();

// The RGB555 component value nearest to v.
std::uint8_t nearest_on_grid(double v) {
  const auto below = static_cast<std::size_t>(std::clamp(v * 31.0 / 255.0, 0.0, 31.0));
  const std::size_t above = std::min<std::size_t>(below + 1, 31);
  return v - C8[below] <= C8[above] - v ? C8[below] : C8[above];
}

// The RGB555 colour nearest to p; each axis apart, since the squared error adds over axes.
Rgb on_grid(const Point& p) {
  return {nearest_on_grid(p[0]), nearest_on_grid(p[1]), nearest_on_grid(p[2])};
}

// Entries held to RGB555 colours: each starts at the one nearest its centre, then Lloyd passes
// move each to the one nearest the mean of its pixels (the best such colour for them) and give
// every pixel its nearest entry again. Each step lowers the error.
void settle_on_grid(const std::vector<RgbTriple>& pixels, const std::vector<Point>& centres,
                    std::vector<Rgb>& palette, std::vector<std::uint32_t>& entry) {
  std::transform(centres.begin(), centres.end(), palette.begin(), on_grid);
  assign_pixels(pixels, palette, entry);
  for (int pass = 0; pass < GRID_PASSES; ++pass) {
    std::vector<Moments> sums(palette.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) sums[entry[i]].add(rgb_of(pixels[i]), 1);
    bool moved = false;
    for (std::size_t j = 0; j < palette.size(); ++j) {
      if (sums[j].w == 0) continue;
      const Rgb best = on_grid(sums[j].mean());
      moved = moved || best != palette[j];
      palette[j] = best;
    }
    if (!moved) break;
    assign_pixels(pixels, palette, entry);
  }
}

// Quantises `items` (groups of the pixels; pixel_entry[i] is pixel i's group on entry) to at
// most n entries and gives every pixel the exact nearest entry. The group numbers are
// overwritten in place: at the pixel limit each such array is 64 MiB.
void quantize_items(std::vector<Item> items, const std::vector<RgbTriple>& pixels,
                    std::vector<std::uint32_t> pixel_entry, std::size_t group_count, std::size_t n,
                    EntryGrid grid, QuantizedImage& out) {
  const std::vector<Box> boxes = median_cut_boxes(items, n);
  std::vector<std::uint32_t> label;
  const std::vector<Point> centres = refined_centres(items, boxes, label);
  std::vector<Rgb> palette(centres.size());
  std::transform(centres.begin(), centres.end(), palette.begin(), rounded);

  std::vector<std::uint32_t> label_of_group(group_count, 0);
  for (std::size_t i = 0; i < items.size(); ++i) label_of_group[items[i].group] = label[i];
  for (std::uint32_t& e : pixel_entry) e = label_of_group[e];
  if (grid == EntryGrid::rgb555) {
    settle_on_grid(pixels, centres, palette, pixel_entry);
    emit(palette, pixel_entry, {}, out);
    return;
  }
  assign_pixels(pixels, palette, pixel_entry);
  // Groups stand for their mean; a last pass over the pixels themselves sharpens the entries.
  for (int pass = 0; pass < PIXEL_PASSES && move_to_pixel_means(pixels, pixel_entry, palette); ++pass) {
    assign_pixels(pixels, palette, pixel_entry);
  }
  emit(palette, pixel_entry, {}, out);
}

// Every distinct colour its own entry, found in first-met order.
void identity(DistinctColors distinct, const std::vector<bool>& seen, QuantizedImage& out) {
  emit(distinct.colors(), distinct.take_pixel_color(), seen, out);
}

// The quantiser over the pixels `seen` marks. Every other pixel takes the entry of a seen pixel
// of its colour, or else the entry nearest its colour, the lowest index winning a tie.
void quantize_seen(const RgbImage& img, std::size_t n, const std::vector<bool>& seen, EntryGrid grid,
                   QuantizedImage& out) {
  RgbImage shown;
  std::unordered_map<std::uint32_t, int> hidden_entry;  // by colour; -1 until known
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    if (seen[i]) {
      shown.pixels.push_back(img.pixels[i]);
    } else {
      hidden_entry.try_emplace(key_of(img.pixels[i]), -1);
    }
  }
  shown.width = static_cast<std::uint32_t>(shown.pixels.size());
  shown.height = 1;
  QuantizedImage part = median_cut_quantize(shown, static_cast<int>(n), {}, grid);
  for (std::size_t k = 0; k < shown.pixels.size(); ++k) {
    const auto it = hidden_entry.find(key_of(shown.pixels[k]));
    if (it != hidden_entry.end()) it->second = part.indices[k];
  }
  for (auto& [key, entry] : hidden_entry) {
    if (entry >= 0) continue;
    const RgbTriple c{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                      static_cast<std::uint8_t>(key)};
    int best_d = 1 << 30;
    for (std::size_t j = 0; 3 * j + 2 < part.palette_values.size(); ++j) {
      const Rgb e{part.palette_values[3 * j], part.palette_values[3 * j + 1], part.palette_values[3 * j + 2]};
      if (distance_sq_int(c, e) < best_d) {
        best_d = distance_sq_int(c, e);
        entry = static_cast<int>(j);
      }
    }
  }
  out.palette_values = std::move(part.palette_values);
  out.indices.resize(img.pixels.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    out.indices[i] =
        seen[i] ? part.indices[k++] : static_cast<std::uint8_t>(hidden_entry[key_of(img.pixels[i])]);
  }
}

}  // namespace

QuantizedImage median_cut_quantize(const RgbImage& img, int num_colors, const std::vector<bool>& seen,
                                   EntryGrid grid) {
  const auto n = static_cast<std::size_t>(std::clamp(num_colors, 1, MAX_COLORS));
  QuantizedImage out;
  out.width = img.width;
  out.height = img.height;
  if (img.pixels.empty()) return out;
  // Pixels nobody sees only count when every colour fits; otherwise they would take entries
  // from the pixels that are seen.
  const bool masked = seen.size() == img.pixels.size() &&
                      std::find(seen.begin(), seen.end(), false) != seen.end() &&
                      std::find(seen.begin(), seen.end(), true) != seen.end();

  std::vector<std::uint32_t> cell_of_pixel(img.pixels.size());
  std::transform(img.pixels.begin(), img.pixels.end(), cell_of_pixel.begin(), cell_of);
  std::vector<Item> cells = cell_items(img.pixels, cell_of_pixel);
  if (cells.size() > n) {
    if (masked) {
      quantize_seen(img, n, seen, grid, out);
    } else {
      quantize_items(std::move(cells), img.pixels, std::move(cell_of_pixel), CELL_COUNT, n, grid, out);
    }
    return out;
  }
  std::vector<std::uint32_t>().swap(cell_of_pixel);
  // Few cells: the exact colours decide, and may be few enough to keep as they are.
  DistinctColors distinct(img.pixels);
  if (distinct.colors().size() <= n) {
    identity(std::move(distinct), masked ? seen : std::vector<bool>{}, out);
  } else if (masked) {
    quantize_seen(img, n, seen, grid, out);
  } else {
    const std::size_t count = distinct.colors().size();
    quantize_items(color_items(distinct), img.pixels, distinct.take_pixel_color(), count, n, grid, out);
  }
  return out;
}

}  // namespace quibor
