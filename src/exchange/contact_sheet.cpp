/*
 * Draws textures as a sheet of labelled cells, grouped in sections under headings, and splits
 * sections that are too much for one image into pages. All positions come from lay_out, which the
 * size query, the page trials and the drawing share, so a change to the spacing reaches all three.
 * It works in 64 bits, so that a size can be checked before memory is taken. Paging returns
 * sections, not images: each page is then a list that make_contact_sheet can draw. Pass both the
 * same non-zero scale, because 0 makes drawing choose a scale from that page's textures alone.
 */
#include "exchange/contact_sheet.h"

#include <algorithm>

#include "archive/precondition.h"
#include "exchange/pixel_font.h"

namespace quibor {
namespace {

// Past this a row wraps: a page's width less its margins.
constexpr std::uint64_t ROW_LIMIT = SHEET_PAGE_WIDTH - 2 * SHEET_MARGIN;

// An image with a side of 0 counts as nothing to show, which also keeps zero sides out of the
// division in default_sheet_scale.
bool shows(const SheetTexture& tex) {
  return tex.image && tex.image->width > 0 && tex.image->height > 0;
}

// A cell before it is placed: its box and the whole cell with the label.
struct CellSize {
  std::uint64_t box_width = 0;
  std::uint64_t box_height = 0;
  // Stays 1 for shrunk textures and empty boxes, so enlarging and shrinking never apply to one
  // cell together.
  std::uint32_t scale = 1;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

CellSize measure(const SheetTexture& tex, std::uint32_t scale) {
  CellSize c;
  // A shrink of 1 also comes this way: the texture is drawn pixel for pixel and the sheet's scale
  // is ignored.
  if (shows(tex) && tex.shrink > 0) {
    // Rounds up, so no texture shrinks to nothing: 65 pixels at shrink 2 give (65 + 1) / 2 = 33,
    // and the last of them reads source pixel 64, still inside the image.
    c.box_width = (std::uint64_t{tex.image->width} + tex.shrink - 1) / tex.shrink;
    c.box_height = (std::uint64_t{tex.image->height} + tex.shrink - 1) / tex.shrink;
  } else if (shows(tex)) {
    c.scale = scale;
    c.box_width = std::uint64_t{tex.image->width} * scale;
    c.box_height = std::uint64_t{tex.image->height} * scale;
  } else {
    c.box_width = SHEET_EMPTY_SIDE;
    c.box_height = SHEET_EMPTY_SIDE;
  }
  c.width = c.box_width;
  // A label wider than the box widens the cell, not the box, so neighbouring labels do not run
  // into each other.
  for (const auto& line : tex.label) c.width = std::max<std::uint64_t>(c.width, text_width(line));
  c.height = c.box_height + (tex.label.empty() ? 0 : SHEET_LABEL_GAP + tex.label.size() * SHEET_LINE_HEIGHT);
  return c;
}

// Does no clipping: the rectangle has to lie inside the image.
void fill_rect(RgbaImage& img, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
               RgbTriple color) {
  for (std::uint32_t y = y0; y < y0 + h; ++y) {
    std::uint8_t* p = img.at(x0, y);
    for (std::uint32_t x = 0; x < w; ++x, p += 4) {
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
      p[3] = 255;
    }
  }
}

std::uint8_t blend(std::uint8_t src, std::uint8_t under, std::uint8_t alpha) {
  // The sum is done in int, so the products do not overflow eight bits, and 127 rounds to the
  // nearest value. Alpha 255 gives src exactly and alpha 0 gives under; 200 over 100 at alpha 128
  // gives 38427 / 255 = 150.
  return static_cast<std::uint8_t>((src * alpha + under * (255 - alpha) + 127) / 255);
}

// The texture scaled by cell.scale over the background; a checkerboard starts light at the
// box's corner.
void draw_texture(RgbaImage& sheet, const RgbaImage& tex, const SheetCell& cell, SheetBackground background) {
  for (std::uint32_t by = 0; by < cell.height; ++by) {
    std::uint8_t* p = sheet.at(cell.x, cell.y + by);
    // Takes the nearest source row without averaging; one of the two factors is always 1. At scale
    // 4, box rows 0 to 3 read source row 0; at shrink 3, box row 5 reads source row 15.
    const std::uint8_t* row = tex.at(0, by * cell.shrink / cell.scale);
    for (std::uint32_t bx = 0; bx < cell.width; ++bx, p += 4) {
      // Counted in sheet pixels, not texture pixels, so the squares keep their size at any scale.
      const bool dark = ((bx / SHEET_CHECKER_SIDE + by / SHEET_CHECKER_SIDE) & 1u) != 0;
      const RgbTriple under = !background.checker ? background.color
                              : dark              ? SHEET_CHECKER_DARK
                                                  : SHEET_CHECKER_LIGHT;
      const std::uint8_t* src = row + std::size_t{4} * (std::size_t{bx} * cell.shrink / cell.scale);
      p[0] = blend(src[0], under.r, src[3]);
      p[1] = blend(src[1], under.g, src[3]);
      p[2] = blend(src[2], under.b, src[3]);
      p[3] = 255;
    }
  }
}

// A flat box with a cross: nothing to show, and plainly not a dark texture.
void draw_empty(RgbaImage& sheet, const SheetCell& cell) {
  fill_rect(sheet, cell.x, cell.y, cell.width, cell.height, SHEET_EMPTY_FILL);
  // Each column marks one pixel on both diagonals. As i stays below the width, y stays below the
  // height. Alpha is left alone because the fill has already made it 255.
  for (std::uint32_t i = 0; i < cell.width; ++i) {
    const std::uint32_t y = i * cell.height / cell.width;
    for (const std::uint32_t x : {i, cell.width - 1 - i}) {
      std::uint8_t* p = sheet.at(cell.x + x, cell.y + y);
      p[0] = SHEET_EMPTY_MARK.r;
      p[1] = SHEET_EMPTY_MARK.g;
      p[2] = SHEET_EMPTY_MARK.b;
    }
  }
}

// Where everything goes, in 64-bit positions, so a size check can come before any allocation.
struct Layout {
  struct Placed {
    std::uint64_t x, y;
  };
  // Sizes and places are indexed by section, then by texture, in the order of the input; headings
  // has one entry for each section.
  std::vector<std::vector<CellSize>> sizes;
  std::vector<std::vector<Placed>> places;
  std::vector<Placed> headings;
  std::uint32_t scale = 1;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// One section's group: its heading above rows of cells, positions from the group's corner.
struct Group {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<Layout::Placed> cells;
};

Group group_of(const SheetSection& section, const std::vector<CellSize>& sizes) {
  Group g;
  // Starts from the heading, so a heading longer than its rows still keeps the next group clear of
  // it.
  g.width = text_width(section.heading);
  const std::uint64_t top = SHEET_LINE_HEIGHT + SHEET_HEADING_GAP;
  std::uint64_t x = 0, y = top, row_height = 0;
  for (const CellSize& c : sizes) {
    // With a limit of 100 and a gap of 10, cells 40 wide would end at 40 and 90, and the third, at
    // 140, wraps. The test for x > 0 leaves a cell wider than the limit alone on its row instead
    // of wrapping before it.
    if (x > 0 && x + SHEET_CELL_GAP + c.width > ROW_LIMIT) {
      y += row_height + SHEET_CELL_GAP;
      x = 0;
      row_height = 0;
    }
    if (x > 0) x += SHEET_CELL_GAP;
    g.cells.push_back({x, y});
    x += c.width;
    g.width = std::max(g.width, x);
    row_height = std::max(row_height, c.height);
  }
  // Without textures the group is just its heading line, with no gap below.
  g.height = sizes.empty() ? SHEET_LINE_HEIGHT : y + row_height;
  return g;
}

Layout lay_out(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  if (scale > SHEET_MAX_SCALE) {
    throw PreconditionError("The sheet's scale must be 1 to " + std::to_string(SHEET_MAX_SCALE) + ".");
  }
  Layout l;
  // A scale of 0 asks for the automatic choice; from here on the layout holds the scale really
  // used.
  l.scale = scale != 0 ? scale : default_sheet_scale(sections);
  l.sizes.resize(sections.size());
  l.places.resize(sections.size());
  // Groups go side by side like words of a line, a row ending where the next would pass the limit.
  std::uint64_t x = 0, y = SHEET_MARGIN, row_height = 0, widest = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    for (const auto& tex : sections[s].textures) l.sizes[s].push_back(measure(tex, l.scale));
    const Group g = group_of(sections[s], l.sizes[s]);
    // The same rule as for cells, one level up. A group wider than the limit still gets placed, so
    // a sheet can come out wider than a page.
    if (x > 0 && x + SHEET_SECTION_GAP + g.width > ROW_LIMIT) {
      y += row_height + SHEET_SECTION_GAP;
      x = 0;
      row_height = 0;
    }
    if (x > 0) x += SHEET_SECTION_GAP;
    l.headings.push_back({SHEET_MARGIN + x, y});
    for (const auto& cell : g.cells) l.places[s].push_back({SHEET_MARGIN + x + cell.x, y + cell.y});
    x += g.width;
    widest = std::max(widest, x);
    row_height = std::max(row_height, g.height);
  }
  // With no sections this leaves a bare sheet of two margins each way.
  l.width = widest + 2 * SHEET_MARGIN;
  l.height = y + row_height + SHEET_MARGIN;
  return l;
}

bool fits(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  const SheetSize size = contact_sheet_size(sections, scale);
  // The limit is the pixel count of an image, not a page height. Each side is tested first, so the
  // product is formed only from sides within the limit.
  return size.width <= MAX_IMAGE_PIXELS && size.height <= MAX_IMAGE_PIXELS &&
         size.width * size.height <= MAX_IMAGE_PIXELS;
}

}  // namespace

std::uint32_t default_sheet_scale(const std::vector<SheetSection>& sections) {
  std::vector<std::uint32_t> sides;
  for (const auto& section : sections) {
    for (const auto& tex : section.textures) {
      // Shrunk textures do not count, since the scale has no effect on them.
      if (shows(tex) && tex.shrink == 0) sides.push_back(std::max(tex.image->width, tex.image->height));
    }
  }
  if (sides.empty()) return 1;
  const auto middle = sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2);
  // Puts the median in place without a full sort, so a few very large or tiny textures do not
  // decide the scale; of an even number it is the upper middle one.
  std::nth_element(sides.begin(), middle, sides.end());
  // Rounds up so that the median side reaches the wanted size: for 64 wanted and a side of 24, (64
  // + 23) / 24 = 3. The clamp then caps the enlargement.
  const std::uint32_t wanted = (SHEET_MIN_SHOWN_SIDE + *middle - 1) / *middle;
  return std::clamp<std::uint32_t>(wanted, 1, SHEET_MAX_AUTO_SCALE);
}

// Applies no size limit, so the result may be larger than an image can be; a scale above the
// maximum throws, as in lay_out.
SheetSize contact_sheet_size(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  const Layout l = lay_out(sections, scale);
  return {l.width, l.height};
}

namespace {

// A texture as the layout sees it: its size and label, without its pixels, so trying pages is cheap.
SheetTexture outline(const SheetTexture& tex) {
  SheetTexture shape{std::nullopt, tex.label, tex.shrink, tex.source};
  // The copy gets a width and height but no pixels, so it may be measured but never drawn. A
  // missing image stays missing and measures as the empty box.
  if (tex.image) {
    shape.image.emplace();
    shape.image->width = tex.image->width;
    shape.image->height = tex.image->height;
  }
  return shape;
}

// One section's part on a page: textures [begin, end) of section `section`.
struct Part {
  std::size_t section = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool continued = false;
  std::uint32_t shrink = 0;  // of its one texture, too large for a page
};

// The largest side of a texture's image, 0 when it has none.
std::uint32_t longest_side(const SheetTexture& tex) {
  return tex.image ? std::max(tex.image->width, tex.image->height) : 0;
}

}  // namespace

// Fills pages greedily in the order given, trying each addition with a real layout. The plan holds
// index ranges only; textures are copied once the pages are settled. No sections give no pages.
std::vector<std::vector<SheetSection>> paginate_contact_sheet(const std::vector<SheetSection>& sections,
                                                              std::uint32_t scale,
                                                              std::string_view continued) {
  // Settled once over all sections, so every trial uses one scale and does not change it with the
  // textures on the page.
  if (scale == 0) scale = default_sheet_scale(sections);
  std::vector<std::vector<Part>> plan;
  std::vector<Part> page;
  std::vector<SheetSection> shapes;  // `page` as the layout sees it
  const auto shape_of = [&](const Part& part) {
    const SheetSection& section = sections[part.section];
    SheetSection shape{section.heading, {}};
    for (std::size_t t = part.begin; t < part.end; ++t) {
      shape.textures.push_back(outline(section.textures[t]));
      if (part.shrink > 0) shape.textures.back().shrink = part.shrink;
    }
    return shape;
  };
  const auto fits_with = [&](const Part& part) {
    // Added only for the trial and taken off again, so shapes matches page whatever the answer.
    shapes.push_back(shape_of(part));
    const bool ok = fits(shapes, scale);
    shapes.pop_back();
    return ok;
  };
  const auto close_page = [&] {
    if (!page.empty()) plan.push_back(std::move(page));
    // A moved-from vector has no promised contents, so it is cleared before being filled again.
    page.clear();
    shapes.clear();
  };
  const auto keep = [&](const Part& part) {
    // Both lists grow together; a part in only one of them would make later trials measure the
    // wrong page.
    page.push_back(part);
    shapes.push_back(shape_of(part));
  };
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::size_t count = sections[s].textures.size();
    Part part{s, 0, count, false};
    // Each turn finishes the section, moves part.begin forward or empties the page, so the loop
    // ends.
    for (;;) {
      if (fits_with(part)) {
        keep(part);
        break;
      }
      // The most textures of the rest that fit on this page: a page only grows with each one.
      std::size_t fit = part.begin, over = part.end;
      // Halves the range between a count known to fit and one known not to; the whole rest has
      // just failed. With ten textures of which seven fit, it tries 5, 7 and 8 and stops at 7. A
      // fit still at part.begin means that not even one went in.
      while (over - fit > 1) {
        const std::size_t mid = fit + (over - fit) / 2;
        (fits_with({s, part.begin, mid, part.continued}) ? fit : over) = mid;
      }
      if (fit > part.begin) {
        keep({s, part.begin, fit, part.continued});
        close_page();
        part = {s, fit, count, true};
      } else if (!page.empty()) {
        // Nothing fits beside what is already there, so the same part is tried again on an empty
        // page.
        close_page();
      } else if (count == 0) {
        keep(part);  // a heading too wide for a page: the sheet fails with its size
        break;
      } else {
        // Too large for any page: alone on one, drawn smaller until it fits. Past its longest
        // side it is one pixel, so the search ends; a heading too wide for a page still fails.
        Part alone{s, part.begin, part.begin + 1, part.continued};
        const std::uint32_t longest = longest_side(sections[s].textures[part.begin]);
        // Shrink 1 already drops the sheet's scale, so a texture too large when enlarged may fit
        // at its own size. A texture without an image has a longest side of 0, skips the loop and
        // is kept unshrunk.
        for (std::uint32_t shrink = 1; shrink <= longest; ++shrink) {
          alone.shrink = shrink;
          if (fits_with(alone)) break;
        }
        keep(alone);
        close_page();
        // Stops here after the section's last texture; going on would add a continued heading with
        // nothing under it.
        if (alone.end == count) break;
        part = {s, alone.end, count, true};
      }
    }
  }
  close_page();

  std::vector<std::vector<SheetSection>> pages;
  for (const auto& parts : plan) {
    auto& out = pages.emplace_back();
    for (const Part& part : parts) {
      const SheetSection& section = sections[part.section];
      out.push_back({part.continued ? section.heading + std::string(continued) : section.heading,
                     {section.textures.begin() + static_cast<std::ptrdiff_t>(part.begin),
                      section.textures.begin() + static_cast<std::ptrdiff_t>(part.end)},
                     section.name});
      // Only a part that was shrunk to fit overrides the value; otherwise each texture keeps the
      // shrink it came with.
      if (part.shrink > 0) {
        for (auto& tex : out.back().textures) tex.shrink = part.shrink;
      }
    }
  }
  return pages;
}

ContactSheet make_contact_sheet(const std::vector<SheetSection>& sections, std::uint32_t scale,
                                SheetBackground background) {
  const Layout layout = lay_out(sections, scale);
  // Has to come before the casts to 32 bits and the allocation below, which rely on a size within
  // the limits.
  check_image_size(layout.width, layout.height);
  ContactSheet out;
  out.image =
      RgbaImage::blank(static_cast<std::uint32_t>(layout.width), static_cast<std::uint32_t>(layout.height));
  fill_rect(out.image, 0, 0, out.image.width, out.image.height, SHEET_BACKGROUND);
  out.cells.resize(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const auto& at = layout.headings[s];
    // Headings are recorded as cells too, with scale 0 because they show no texture.
    out.headings.push_back({static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y),
                            text_width(sections[s].heading), SHEET_LINE_HEIGHT, 0, 1});
    draw_text(out.image, static_cast<std::int64_t>(at.x), static_cast<std::int64_t>(at.y),
              sections[s].heading, SHEET_HEADING);
    for (std::size_t t = 0; t < sections[s].textures.size(); ++t) {
      const SheetTexture& tex = sections[s].textures[t];
      const CellSize& c = layout.sizes[s][t];
      const SheetCell cell{static_cast<std::uint32_t>(layout.places[s][t].x),
                           static_cast<std::uint32_t>(layout.places[s][t].y),
                           static_cast<std::uint32_t>(c.box_width),
                           static_cast<std::uint32_t>(c.box_height),
                           tex.image ? c.scale : 0,
                           std::max<std::uint32_t>(1, tex.shrink)};
      if (shows(tex)) {
        draw_texture(out.image, *tex.image, cell, background);
      } else {
        draw_empty(out.image, cell);
      }
      // Label lines start below the box and step by the same gap and line height that measure
      // reserved; changing one place alone would make labels overlap the next row.
      std::uint64_t line_y = cell.y + cell.height + SHEET_LABEL_GAP;
      for (const auto& line : tex.label) {
        draw_text(out.image, cell.x, static_cast<std::int64_t>(line_y), line, SHEET_TEXT);
        line_y += SHEET_LINE_HEIGHT;
      }
      out.cells[s].push_back(cell);
    }
  }
  return out;
}

}  // namespace quibor
