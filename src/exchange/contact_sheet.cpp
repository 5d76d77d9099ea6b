#include "exchange/contact_sheet.h"

#include <algorithm>

#include "archive/precondition.h"
#include "exchange/pixel_font.h"

namespace quibor {
namespace {

// A cell before it is placed: its box and the whole cell with the label.
struct CellSize {
  std::uint64_t box_width = 0;
  std::uint64_t box_height = 0;
  std::uint32_t scale = 1;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

CellSize measure(const SheetTexture& tex, std::uint32_t fixed_scale) {
  CellSize c;
  if (tex.image && tex.image->width > 0 && tex.image->height > 0 && tex.shrink > 0) {
    c.scale = 1;
    c.box_width = (std::uint64_t{tex.image->width} + tex.shrink - 1) / tex.shrink;
    c.box_height = (std::uint64_t{tex.image->height} + tex.shrink - 1) / tex.shrink;
  } else if (tex.image && tex.image->width > 0 && tex.image->height > 0) {
    c.scale = fixed_scale != 0 ? fixed_scale : default_sheet_scale(tex.image->width, tex.image->height);
    c.box_width = std::uint64_t{tex.image->width} * c.scale;
    c.box_height = std::uint64_t{tex.image->height} * c.scale;
  } else {
    c.box_width = SHEET_EMPTY_SIDE;
    c.box_height = SHEET_EMPTY_SIDE;
  }
  c.width = c.box_width;
  for (const auto& line : tex.label) c.width = std::max<std::uint64_t>(c.width, text_width(line));
  c.height = c.box_height + (tex.label.empty() ? 0 : SHEET_LABEL_GAP + tex.label.size() * SHEET_LINE_HEIGHT);
  return c;
}

// The widest heading or row of cells.
std::uint64_t content_width(const std::vector<SheetSection>& sections,
                            const std::vector<std::vector<CellSize>>& sizes) {
  std::uint64_t widest = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    widest = std::max<std::uint64_t>(widest, text_width(sections[s].heading));
    std::uint64_t row = 0;
    for (std::size_t t = 0; t < sizes[s].size(); ++t) {
      row = t % SHEET_ROW_CELLS == 0 ? sizes[s][t].width : row + SHEET_CELL_GAP + sizes[s][t].width;
      widest = std::max(widest, row);
    }
  }
  return widest;
}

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
  return static_cast<std::uint8_t>((src * alpha + under * (255 - alpha) + 127) / 255);
}

// The texture scaled by cell.scale over a checkerboard that starts light at the box's corner.
void draw_texture(RgbaImage& sheet, const RgbaImage& tex, const SheetCell& cell) {
  for (std::uint32_t by = 0; by < cell.height; ++by) {
    std::uint8_t* p = sheet.at(cell.x, cell.y + by);
    const std::uint8_t* row = tex.at(0, by * cell.shrink / cell.scale);
    for (std::uint32_t bx = 0; bx < cell.width; ++bx, p += 4) {
      const bool dark = ((bx / SHEET_CHECKER_SIDE + by / SHEET_CHECKER_SIDE) & 1u) != 0;
      const RgbTriple under = dark ? SHEET_CHECKER_DARK : SHEET_CHECKER_LIGHT;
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

}  // namespace

std::uint32_t default_sheet_scale(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t shorter = std::max<std::uint32_t>(1, std::min(width, height));
  const std::uint32_t wanted = (SHEET_MIN_SHOWN_SIDE + shorter - 1) / shorter;
  return std::clamp<std::uint32_t>(wanted, 1, SHEET_MAX_AUTO_SCALE);
}

namespace {

// Where everything goes, in 64-bit positions, so a size check can come before any allocation.
struct Layout {
  struct Placed {
    std::uint64_t x, y;
  };
  std::vector<std::vector<CellSize>> sizes;
  std::vector<std::vector<Placed>> places;
  std::vector<std::uint64_t> heading_y;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

Layout lay_out(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  if (scale > SHEET_MAX_SCALE) {
    throw PreconditionError("The sheet's scale must be 1 to " + std::to_string(SHEET_MAX_SCALE) + ".");
  }
  Layout l;
  l.sizes.resize(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    for (const auto& tex : sections[s].textures) l.sizes[s].push_back(measure(tex, scale));
  }
  l.places.resize(sections.size());
  l.heading_y.resize(sections.size());
  std::uint64_t y = SHEET_MARGIN;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (s > 0) y += SHEET_SECTION_GAP;
    l.heading_y[s] = y;
    y += SHEET_LINE_HEIGHT;
    if (!l.sizes[s].empty()) y += SHEET_HEADING_GAP;
    std::uint64_t x = 0, row_height = 0;
    for (std::size_t t = 0; t < l.sizes[s].size(); ++t) {
      const CellSize& c = l.sizes[s][t];
      if (t > 0 && t % SHEET_ROW_CELLS == 0) {
        y += row_height + SHEET_CELL_GAP;
        x = 0;
        row_height = 0;
      }
      l.places[s].push_back({SHEET_MARGIN + x, y});
      x += c.width + SHEET_CELL_GAP;
      row_height = std::max(row_height, c.height);
    }
    y += row_height;
  }
  l.width = content_width(sections, l.sizes) + 2 * SHEET_MARGIN;
  l.height = y + SHEET_MARGIN;
  return l;
}

bool fits(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  const SheetSize size = contact_sheet_size(sections, scale);
  return size.width <= MAX_IMAGE_PIXELS && size.height <= MAX_IMAGE_PIXELS &&
         size.width * size.height <= MAX_IMAGE_PIXELS;
}

}  // namespace

SheetSize contact_sheet_size(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  const Layout l = lay_out(sections, scale);
  return {l.width, l.height};
}

namespace {

// A texture as the layout sees it: its size and label, without its pixels, so trying pages is cheap.
SheetTexture outline(const SheetTexture& tex) {
  SheetTexture shape{std::nullopt, tex.label, tex.shrink, tex.source};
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

std::vector<std::vector<SheetSection>> paginate_contact_sheet(const std::vector<SheetSection>& sections,
                                                              std::uint32_t scale,
                                                              std::string_view continued) {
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
    shapes.push_back(shape_of(part));
    const bool ok = fits(shapes, scale);
    shapes.pop_back();
    return ok;
  };
  const auto close_page = [&] {
    if (!page.empty()) plan.push_back(std::move(page));
    page.clear();
    shapes.clear();
  };
  const auto keep = [&](const Part& part) {
    page.push_back(part);
    shapes.push_back(shape_of(part));
  };
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::size_t count = sections[s].textures.size();
    Part part{s, 0, 0, false};
    if (count == 0 && !fits_with(part)) close_page();
    // Textures go on by rows, so a section that runs on keeps its rows; one by one once a row is
    // too large for a page of its own.
    std::size_t step = SHEET_ROW_CELLS;
    while (part.end < count) {
      Part wider = part;
      wider.end = std::min(part.end + step, count);
      if (fits_with(wider)) {
        part = wider;
      } else if (part.end > part.begin) {
        keep(part);
        close_page();
        part = {s, part.end, part.end, true};
      } else if (!page.empty()) {
        close_page();
      } else if (step > 1) {
        step = 1;
      } else {
        // Too large for any page: alone on one, drawn smaller until it fits. Past its longest
        // side it is one pixel, so the search ends; a heading too wide for a page still fails.
        part.end = wider.end;
        const std::uint32_t longest = longest_side(sections[s].textures[part.begin]);
        for (std::uint32_t shrink = 1; shrink <= longest; ++shrink) {
          Part smaller = part;
          smaller.shrink = shrink;
          if (fits_with(smaller) || shrink == longest) {
            part = smaller;
            break;
          }
        }
      }
    }
    keep(part);
  }
  close_page();

  std::vector<std::vector<SheetSection>> pages;
  for (const auto& parts : plan) {
    auto& out = pages.emplace_back();
    for (const Part& part : parts) {
      const SheetSection& section = sections[part.section];
      out.push_back({part.continued ? section.heading + std::string(continued) : section.heading,
                     {section.textures.begin() + static_cast<std::ptrdiff_t>(part.begin),
                      section.textures.begin() + static_cast<std::ptrdiff_t>(part.end)}});
      if (part.shrink > 0) {
        for (auto& tex : out.back().textures) tex.shrink = part.shrink;
      }
    }
  }
  return pages;
}

ContactSheet make_contact_sheet(const std::vector<SheetSection>& sections, std::uint32_t scale) {
  const Layout layout = lay_out(sections, scale);
  check_image_size(layout.width, layout.height);
  const auto& sizes = layout.sizes;
  const auto& places = layout.places;
  const auto& heading_y = layout.heading_y;
  const std::uint64_t sheet_width = layout.width;
  const std::uint64_t sheet_height = layout.height;

  ContactSheet out;
  out.image =
      RgbaImage::blank(static_cast<std::uint32_t>(sheet_width), static_cast<std::uint32_t>(sheet_height));
  fill_rect(out.image, 0, 0, out.image.width, out.image.height, SHEET_BACKGROUND);
  out.cells.resize(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    draw_text(out.image, SHEET_MARGIN, static_cast<std::int64_t>(heading_y[s]), sections[s].heading,
              SHEET_HEADING);
    for (std::size_t t = 0; t < sections[s].textures.size(); ++t) {
      const SheetTexture& tex = sections[s].textures[t];
      const CellSize& c = sizes[s][t];
      const SheetCell cell{static_cast<std::uint32_t>(places[s][t].x),
                           static_cast<std::uint32_t>(places[s][t].y),
                           static_cast<std::uint32_t>(c.box_width),
                           static_cast<std::uint32_t>(c.box_height),
                           tex.image ? c.scale : 0,
                           std::max<std::uint32_t>(1, tex.shrink)};
      if (tex.image && tex.image->width > 0 && tex.image->height > 0) {
        draw_texture(out.image, *tex.image, cell);
      } else {
        draw_empty(out.image, cell);
      }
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
