#pragma once
// Contact sheets: many textures on one image, each over a checkerboard so that transparency
// shows, scaled up by whole numbers and labelled in the project's pixel font.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/precondition.h"
#include "codec/image.h"

namespace quibor {

// Layout, in sheet pixels.
inline constexpr std::uint32_t SHEET_MARGIN = 8;        // around everything
inline constexpr std::uint32_t SHEET_CELL_GAP = 8;      // between cells, both ways
inline constexpr std::uint32_t SHEET_LINE_HEIGHT = 9;   // one line of text
inline constexpr std::uint32_t SHEET_LABEL_GAP = 3;     // between a texture and its label
inline constexpr std::uint32_t SHEET_HEADING_GAP = 4;   // between a heading and its cells
inline constexpr std::uint32_t SHEET_SECTION_GAP = 12;  // between two archives' groups, both ways
// Groups and cells wrap to the next row past this width of a page, margins included: a full page
// is as wide as the largest image, so it may be as tall.
inline constexpr std::uint32_t SHEET_PAGE_WIDTH = 2048;
inline constexpr std::uint32_t SHEET_CHECKER_SIDE = 8;  // checkerboard squares, from a cell's corner
inline constexpr std::uint32_t SHEET_EMPTY_SIDE = 64;   // the box of a texture that cannot be shown
// Default scale: the smallest whole number that shows the median texture's longer side at
// least this large...
inline constexpr std::uint32_t SHEET_MIN_SHOWN_SIDE = 64;
// ...but never more than this.
inline constexpr std::uint32_t SHEET_MAX_AUTO_SCALE = 8;
// Largest scale a caller may ask for.
inline constexpr std::uint32_t SHEET_MAX_SCALE = 64;

inline constexpr RgbTriple SHEET_BACKGROUND{36, 36, 44};
inline constexpr RgbTriple SHEET_TEXT{230, 230, 230};
inline constexpr RgbTriple SHEET_HEADING{255, 214, 120};
// Dark, so that white and light glows stand out from it.
inline constexpr RgbTriple SHEET_CHECKER_LIGHT{72, 72, 72};
inline constexpr RgbTriple SHEET_CHECKER_DARK{48, 48, 48};
inline constexpr RgbTriple SHEET_EMPTY_FILL{58, 58, 68};
inline constexpr RgbTriple SHEET_EMPTY_MARK{110, 110, 124};

// What shows through a texture's clear pixels: the checkerboard, or one colour.
struct SheetBackground {
  bool checker = true;
  RgbTriple color{};  // when not a checkerboard
  friend bool operator==(const SheetBackground&, const SheetBackground&) = default;
};

struct SheetTexture {
  std::optional<RgbaImage> image;  // nothing: the texture cannot be shown, its cell stays empty
  std::vector<std::string> label;  // lines under the cell, e.g. "3 PLTT16", "32x32"
  // 0: drawn at the sheet's scale. n: drawn at 1/n of its size whatever the scale, for a texture
  // too large for a page (paginate_contact_sheet sets it).
  std::uint32_t shrink = 0;
  std::size_t source = 0;  // the caller's own number for the texture, kept through pagination
};

// One archive: a heading line, then its textures in rows.
struct SheetSection {
  std::string heading;
  std::vector<SheetTexture> textures;
  std::string name = {};  // the archive, as an index of the pages names it
};

// Where a texture's box lies on the sheet, and the scale it was drawn at.
struct SheetCell {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t scale = 1;   // 0 for an empty cell
  std::uint32_t shrink = 1;  // more than 1: every shrink-th pixel of the texture is drawn
};

struct ContactSheet {
  RgbaImage image;
  std::vector<std::vector<SheetCell>> cells;  // cells[section][texture]
  std::vector<SheetCell> headings;            // each section's heading line (scale 0)
};

// The scale a sheet of `sections` gets by default: the smallest whole number that shows the
// median longer side of their textures at SHEET_MIN_SHOWN_SIDE or more, 1..SHEET_MAX_AUTO_SCALE
// (1 when none has an image). Every texture then keeps its size relative to the others.
std::uint32_t default_sheet_scale(const std::vector<SheetSection>& sections);

// The size make_contact_sheet gives the sections, found without drawing anything.
struct SheetSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
SheetSize contact_sheet_size(const std::vector<SheetSection>& sections, std::uint32_t scale = 0);

// The sections spread over as few pages in a row as keep each page within MAX_IMAGE_PIXELS. A
// page ends between sections or, for a section too large for the rest of the page, between its
// textures; the section goes on at the top of the next page under its heading with `continued`
// added (" (continued)"). A texture too large for any page at `scale` goes on a page of its
// own, drawn at its own size or at the smallest 1/n of it that fits (its `shrink` set). Only the
// textures' sizes are looked at: an image may hold no pixels, to be decoded page by page. Scale
// 0 is default_sheet_scale of all the sections, for every page alike.
std::vector<std::vector<SheetSection>> paginate_contact_sheet(const std::vector<SheetSection>& sections,
                                                              std::uint32_t scale,
                                                              std::string_view continued);

// Lays the sections out as groups, each a heading above its textures in rows, the groups side by
// side in rows of a page up to SHEET_PAGE_WIDTH wide (a group wider than that has a row of its
// own and its textures wrap), and draws them on an opaque image as wide as the widest row, plus
// the margins. Every texture is drawn at its own size times `scale`, 0 giving
// default_sheet_scale(sections), over `background`. Throws PreconditionError for a scale past
// SHEET_MAX_SCALE and Failure when the sheet would pass MAX_IMAGE_PIXELS (checked before
// anything is allocated).
ContactSheet make_contact_sheet(const std::vector<SheetSection>& sections, std::uint32_t scale = 0,
                                SheetBackground background = {});

}  // namespace quibor
