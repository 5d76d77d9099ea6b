// The document's operations, headless: no dialogs and no view. Each table gives the inputs, the
// bytes after and the result; the last table undoes and redoes every kind of change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "codec/rgb555.h"
#include "editor/document.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fixture.h"
#include "support/image_helpers.h"
#include "support/narc_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;

// The texture parameters shared by the archives below, all 8x8. The fourth argument of
// make_tex_param sets the flag that colour 0 is drawn clear.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);
const std::uint32_t PLTT4_CLEAR0 = make_tex_param(TextureFormat::pltt4, 8, 8, true);
const std::uint32_t DIRECT_8 = make_tex_param(TextureFormat::direct, 8, 8);

// t0 PLTT16 with 4 slots (slot 1 stored with bit 15 set), t1 PLTT4 drawing colour 0 clear, t2
// DIRECT without palette, t3 PLTT4 whose 8-byte palette area runs 6 bytes past the end.
Bytes four_textures() {
  // The block stores one colour, 2 bytes, but declares a palette of 8 bytes. As the last block of
  // the archive it has nothing after it, so the other 6 bytes lie past the end of the file. An
  // import that fills all four slots must therefore make the archive longer.
  BlockLayout past_end{
      make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0x55), words({0x7FFF}), {}, {}, 8u, {}, {}};
  return ArchiveBuilder()
      .block(PLTT16_8, repeat(32, 0x10), words({0x001F, 0x83E0, 0x7C00, 0x0000}))
      .block(PLTT4_CLEAR0, repeat(16, 0x00), words({0x7FFF, 0x0000, 0x001F, 0x03E0}))
      .block(DIRECT_8, repeat(128, 0x00))
      .block(past_end)
      .build();
}

Bytes comp4x4_archive() {
  // The 16 bytes are the texels at 2 bits each, and the last 8 are the second area this format
  // needs: 2 bytes for each of the four 4x4 blocks. Imports and exports both turn this format
  // down, which the tests below use.
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::comp4x4, 8, 8), repeat(16, 0), words({0x7FFF}), repeat(8, 0))
      .build();
}

// An 8x8 image of four colours in quarters.
RgbaImage quarters() {
  // Red fills the whole image first and the loop paints the other three quarters. Each channel is
  // 0 or 255, which 5 bits store exactly, and four colours fit a four-slot palette, so an import
  // with a new palette can be lossless.
  RgbaImage img = solid_image(8, 8, {255, 0, 0, 255});
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      if (x >= 4 && y < 4) set_pixel(img, x, y, {0, 255, 0, 255});
      if (x < 4 && y >= 4) set_pixel(img, x, y, {0, 0, 255, 255});
      if (x >= 4 && y >= 4) set_pixel(img, x, y, {255, 255, 255, 255});
    }
  }
  return img;
}

// A grey ramp: dithering into a few colours makes it differ from the nearest colour alone.
RgbaImage ramp() {
  RgbaImage img = solid_image(8, 8, {0, 0, 0, 255});
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Runs from 0 at the top left to 63 * 4 = 252 at the bottom right: 64 different greys, far
      // more than the four slots of the textures it is imported into.
      const auto v = static_cast<std::uint8_t>((x + 8 * y) * 4);
      set_pixel(img, x, y, {v, v, v, 255});
    }
  }
  return img;
}

bool same_image(const RgbaImage& a, const RgbaImage& b) {
  return images_equal(&a, &b);
}

// What a change may touch: the bytes and every record's palette.
struct State {
  Bytes bytes;
  std::vector<Bytes> palettes;
  // Part of the comparison, so a refused or empty change that merely marks the document as unsaved
  // is caught too.
  bool unsaved = false;
  friend bool operator==(const State&, const State&) = default;
};

State state_of(const Document& doc) {
  State s{doc.bytes(), {}, doc.unsaved()};
  // The records hold their own copy of each palette beside the archive's bytes. Taking both lets a
  // comparison catch an undo that restores one and forgets the other.
  for (const auto& rec : doc.records()) s.palettes.push_back(rec.pal_data);
  return s;
}

// Reads the palette from the archive's bytes and not from the record's copy, so a test can hold
// one against the other. For an area that runs past the end only the stored part comes back: one
// word for texture 3.
Bytes palette_area(const Document& doc, std::size_t t) {
  return read_palette_area(doc.bytes(), doc.records()[t]);
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_folder("quibor-document"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return utf8_text(dir_ / utf8_path(name)); }
  std::string write(const std::string& name, const Bytes& bytes) {
    write_whole_file(path(name), bytes);
    return path(name);
  }
  std::string png(const std::string& name, const RgbaImage& img) {
    write_png_file(path(name), img);
    return path(name);
  }
  // Always writes to a.spa, so a file saved there by an earlier case is replaced. A failed ASSERT
  // ends only this helper and not the test that called it.
  void open(const Bytes& bytes) { ASSERT_TRUE(doc.open(write("a.spa", bytes)).ok()); }

  Document doc;
  fs::path dir_;
};

// A done save to `path` of a file of `kind`.
SaveResult saved_as(const std::string& path, FileKind kind) {
  // Fields not set here keep their defaults, so comparing whole results also checks that a done
  // save reports no failure or refusal.
  SaveResult r;
  r.path = path;
  r.kind = kind;
  return r;
}

TEST_F(DocumentTest, OpenReplacesTheDocumentOrLeavesItWhole) {
  const Bytes narc = NarcBuilder()
                         .member(as_particle_archive(four_textures()))
                         .member(repeat(9, 1))
                         .member(comp4x4_archive())
                         .build();
  write("a.narc", narc);
  write("short.spa", repeat(5, 0));
  struct Case {
    std::string name;
    // A call to be made later: the loop first opens a fresh archive, which also writes the a.spa
    // that the first case reads.
    std::function<OpenResult()> open;
    // A failed result with an empty text stands for any text, as long as there is one; the loop
    // handles that case.
    OpenResult result;
    std::size_t records;
  };
  const std::vector<Case> cases = {
      {"a plain archive", [&] { return doc.open(path("a.spa")); }, loaded(4), 4},
      {"member 2 of a NARC", [&] { return doc.open_member(path("a.narc"), 2); }, loaded(1), 1},
      {"a NARC already read",
       [&] {
         return doc.open_in(std::make_shared<Container>(make_container(path("a.narc"), narc)),
                            Location{path("a.narc"), {}, 0, {}});
       },
       loaded(4), 4},
      {"bytes from a source", [&] { return doc.open_bytes(FileSource{"x.spa"}, comp4x4_archive()); },
       loaded(1), 1},
      {"a missing file", [&] { return doc.open(path("missing.spa")); },
       OpenResult::fail("Cannot read \"" + path("missing.spa") + "\": No such file or directory."), 0},
      {"a file too short", [&] { return doc.open(path("short.spa")); }, OpenResult::fail(""), 0},
      {"a member the NARC lacks", [&] { return doc.open_member(path("a.narc"), 5); },
       OpenResult::fail("The NARC has 3 members; there is no member 5."), 0},
      {"a member that is no particle archive", [&] { return doc.open_member(path("a.narc"), 1); },
       OpenResult::fail("Member 1 of the NARC is not a particle archive."), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an open archive with one unsaved edit, so a failed open has bytes, an
    // unsaved mark and an undo step that it could lose.
    open(four_textures());
    ASSERT_TRUE(doc.set_slot_colors({{0, 0, {0, 0, 0}}}).archive_changed());
    const State before = state_of(doc);
    const auto generation = doc.generation();
    OpenResult result = c.open();
    if (c.result.status == CommandStatus::failed && c.result.failure.empty()) {
      EXPECT_FALSE(result.failure.empty());
      // Some text was given, which is all this case asks. Clearing it lets the comparison below
      // check the remaining fields.
      result.failure.clear();
    }
    EXPECT_EQ(result, c.result);
    if (result.ok()) {
      EXPECT_EQ(doc.records().size(), c.records);
      EXPECT_FALSE(doc.unsaved());
      EXPECT_FALSE(doc.can_undo());
      // The generation goes up by one for an open that succeeds and stays put for one that fails,
      // so it tells whether the document was replaced.
      EXPECT_EQ(doc.generation(), generation + 1);
    } else {
      EXPECT_EQ(state_of(doc), before);  // the open archive, its unsaved edit and its history
      EXPECT_EQ(doc.path(), path("a.spa"));
      EXPECT_TRUE(doc.can_undo());
      EXPECT_EQ(doc.generation(), generation);
    }
  }
}

TEST_F(DocumentTest, SaveWritesTheArchiveOrItsWholeNarc) {
  // With no archive open a save is refused and not failed, and there are no bytes to save either.
  EXPECT_EQ(doc.save(path("none.spa")), SaveResult::refuse(CommandRefusal::no_archive));
  EXPECT_TRUE(doc.saved_file().empty());

  const Bytes narc = NarcBuilder().member(repeat(7, 3)).member(as_particle_archive(four_textures())).build();
  ASSERT_TRUE(doc.open_member(write("a.narc", narc), 1).ok());
  EXPECT_EQ(doc.save(path("same.narc")), saved_as(path("same.narc"), FileKind::narc));
  // Without an edit the NARC comes out byte for byte as it was read.
  EXPECT_EQ(read_whole_file(path("same.narc")), narc);
  doc.set_slot_colors({{0, 0, {0, 0, 0}}});
  EXPECT_EQ(doc.save(path("edited.narc")), saved_as(path("edited.narc"), FileKind::narc));
  const Bytes saved = read_whole_file(path("edited.narc"));
  // The edited archive goes back into its own place, and the neighbour that is no particle archive
  // comes through unchanged.
  EXPECT_EQ(narc_member(saved, read_narc(saved), 1), doc.bytes());
  EXPECT_EQ(narc_member(saved, read_narc(saved), 0), repeat(7, 3));
  EXPECT_EQ(doc.saved_file(), saved);

  open(four_textures());
  doc.set_slot_colors({{0, 0, {0, 0, 0}}});
  const State before = state_of(doc);
  // a.spa is a file, so a path below it cannot be created. This gives a write error that does not
  // depend on access rights.
  const std::string bad = path("a.spa/inside.spa");
  EXPECT_EQ(doc.save(bad), SaveResult::fail("Cannot write \"" + bad + "\": Not a directory."));
  EXPECT_EQ(state_of(doc), before);  // unsaved still
  EXPECT_EQ(doc.save(path("out.spa")), saved_as(path("out.spa"), FileKind::plain));
  EXPECT_EQ(read_whole_file(path("out.spa")), doc.bytes());
  EXPECT_EQ(doc.saved_file(), doc.bytes());
  EXPECT_FALSE(doc.unsaved());
}

// A done palette change: the slots written per texture and, for a palette set or copied, the
// texture, its slots, the colours written and those the source had.
PaletteResult slots_written(std::vector<TextureSlots> changed, std::size_t texture = 0, std::size_t slots = 0,
                            std::size_t colors = 0, std::size_t offered = 0) {
  // The defaults fit a slot edit, which reports only the slots it wrote. Setting or copying a
  // palette also fills the other four fields.
  PaletteResult r;
  r.changed = std::move(changed);
  r.texture = texture;
  r.palette_slots = slots;
  r.colors = colors;
  r.offered = offered;
  return r;
}

TEST_F(DocumentTest, PaletteChanges) {
  RecolorOptions to_black;
  to_black.map = {{{255, 255, 255}, {0, 0, 0}}, {{255, 0, 0}, {0, 0, 0}}};
  struct Case {
    std::string name;
    std::function<PaletteResult(Document&)> change;
    PaletteResult result;
    std::size_t texture;  // whose palette area is checked
    Bytes palette_after;  // empty: the archive's bytes do not change
    std::string step;
  };
  // In each case the result lists the slots whose bytes changed, not the slots asked for.
  // copy_palette takes the texture to write first: copy_palette(1, 0) gives texture 1 the colours
  // of texture 0. It copies colours and not words, so the source's 0x83E0 arrives as 0x03E0,
  // without bit 15.
  const std::vector<Case> cases = {
      {"a colour between 5-bit steps is stored rounded",
       [](Document& d) {
         // Red is in the low 5 bits, green in the next 5. Red 255 becomes 31 and green 128 becomes
         // 16, so the word is 16 * 32 + 31 = 0x021F.
         return d.set_slot_colors({{0, 0, {255, 128, 0}}});
       },
       slots_written({{0, {0}}}), 0, words({0x021F, 0x83E0, 0x7C00, 0x0000}), "Colour edit"},
      {"a slot that shows its colour keeps its bytes, bit 15 too",
       [](Document& d) {
         // The slot holds 0x83E0, which already shows as pure green. Writing the colour plainly
         // would give 0x03E0 and lose bit 15 for a change nobody can see, so nothing is written
         // and no step is recorded.
         return d.set_slot_colors({{0, 1, {0, 255, 0}}});
       },
       slots_written({}),
       0,
       {},
       ""},
      {"rewritten as a swatch edit writes it",
       [](Document& d) {
         return d.set_slot_colors({{0, 1, {0, 255, 0}}}, Document::SameColor::rewrite);
       },
       slots_written({{0, {1}}}), 0, words({0x001F, 0x03E0, 0x7C00, 0x0000}), "Colour edit"},
      {"only the textures whose bytes change are named",
       [](Document& d) {
         // Texture 1 already has white in slot 0, so its edit changes no bytes and only texture 0
         // is reported.
         return d.set_slot_colors({{1, 0, {255, 255, 255}}, {0, 0, {0, 0, 0}}});
       },
       slots_written({{0, {0}}}), 0, words({0x0000, 0x83E0, 0x7C00, 0x0000}), "Colour edit"},
      {"a slot past the palette",
       [](Document& d) {
         // The first edit is valid by itself, but slot 4 is past slots 0 to 3 and the call is
         // refused as a whole. The unchanged state checked below shows that the valid edit was not
         // applied either.
         return d.set_slot_colors({{0, 0, {1, 2, 3}}, {0, 4, {0, 0, 0}}});
       },
       PaletteResult::refuse(CommandRefusal::no_such_slot),
       0,
       {},
       ""},
      {"a texture that does not exist",
       [](Document& d) {
         return d.set_slot_colors({{9, 0, {0, 0, 0}}});
       },
       PaletteResult::refuse(CommandRefusal::no_such_texture),
       0,
       {},
       ""},
      {"set palette: the first slots",
       [](Document& d) {
         // Two colours go into slots 0 and 1; slots 2 and 3 keep 0x001F and 0x03E0. The result
         // gives 4 slots, 2 colours written and 2 offered.
         return d.set_palette(1, {{0, 0, 0}, {255, 255, 255}});
       },
       slots_written({{1, {0, 1}}}, 1, 4, 2, 2), 1, words({0x0000, 0x7FFF, 0x001F, 0x03E0}), "Set palette"},
      {"set palette: more colours than slots",
       [](Document& d) {
         // Five colours do not fit four slots, and the call is refused instead of dropping the
         // last one.
         return d.set_palette(1, PaletteRgb(5, RgbTriple{1, 1, 1}));
       },
       PaletteResult::refuse(CommandRefusal::no_such_slot),
       0,
       {},
       ""},
      {"copy palette from another texture", [](Document& d) { return d.copy_palette(1, 0); },
       slots_written({{1, {0, 1, 2, 3}}}, 1, 4, 4, 4), 1, words({0x001F, 0x03E0, 0x7C00, 0x0000}),
       "Copy palette"},
      {"copy palette from colours read elsewhere",
       [](Document& d) {
         // A single colour, blue, is stored as 0x7C00 in slot 0. The other slots keep their words,
         // including the 0x83E0 with bit 15 set.
         return d.copy_palette(0, PaletteRgb{{0, 0, 255}});
       },
       slots_written({{0, {0}}}, 0, 4, 1, 1), 0, words({0x7C00, 0x83E0, 0x7C00, 0x0000}), "Copy palette"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(four_textures());
    const State before = state_of(doc);
    EXPECT_EQ(c.change(doc), c.result);
    // Refused and without effect look the same from here: the bytes, palettes and unsaved mark are
    // as before, and undo has nothing to take back.
    if (c.palette_after.empty()) {
      EXPECT_EQ(state_of(doc), before);
      EXPECT_FALSE(doc.can_undo());
      continue;
    }
    EXPECT_EQ(palette_area(doc, c.texture), c.palette_after);
    // The change has to reach the archive's bytes and the record's copy alike, while the palette
    // kept as the original stays as it was opened.
    EXPECT_EQ(doc.records()[c.texture].pal_data, c.palette_after);
    EXPECT_EQ(doc.records()[c.texture].pal_data_original, before.palettes[c.texture]);
    EXPECT_EQ(doc.bytes().size(), before.bytes.size());
    EXPECT_TRUE(doc.unsaved());
    EXPECT_EQ(doc.undo_name(), c.step);
  }
}

TEST_F(DocumentTest, RecolourSkipsTexturesWithoutPaletteAndAClearColourZero) {
  open(four_textures());
  RecolorOptions options;
  // White turns black and red turns green. In texture 0 this hits slot 0, 0x001F. In texture 1 it
  // hits slot 2, while the white slot 0 is left alone. Texture 2 has no palette and is marked as
  // skipped, and in texture 3 the one stored colour is white.
  options.map = {{{255, 255, 255}, {0, 0, 0}}, {{255, 0, 0}, {0, 255, 0}}};
  RecolorResult expected;
  expected.textures = {{0, false, {0}}, {1, false, {2}}, {2, true, {}}, {3, false, {0}}};
  expected.mappings_found = {true, true};
  // An empty list of textures means all of them.
  const RecolorResult result = doc.recolor({}, options);
  EXPECT_EQ(result, expected);
  // One slot each in textures 0, 1 and 3. The skipped texture is in the result but adds nothing to
  // either summary.
  EXPECT_EQ(result.slots_changed(), 3u);
  EXPECT_EQ(result.textures_changed(), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(palette_area(doc, 0), words({0x03E0, 0x83E0, 0x7C00, 0x0000}));
  EXPECT_EQ(palette_area(doc, 1), words({0x7FFF, 0x0000, 0x03E0, 0x03E0}));  // slot 0 is drawn clear
  EXPECT_EQ(palette_area(doc, 3), words({0x0000}));
  EXPECT_EQ(doc.undo_name(), "Recolour");
  EXPECT_EQ(doc.recolor({7}, options), RecolorResult::refuse(CommandRefusal::no_such_texture));
  // A mapping whose colour no slot taken shows is found by none.
  RecolorOptions unmatched = options;
  // The result has one answer for each mapping, so replacing the two mappings by one gives a list
  // of one.
  unmatched.map = {{{1, 2, 3}, {0, 0, 0}}};
  EXPECT_EQ(doc.recolor({0}, unmatched).mappings_found, std::vector<bool>{false});

  // The flag clears colour 0 of PLTT textures only: A3I5 and A5I3 draw slot 0 by their alpha.
  open(ArchiveBuilder()
           .block(make_tex_param(TextureFormat::a3i5, 8, 8, true), repeat(64, 0xE0), words({0x7FFF, 0x001F}))
           .block(make_tex_param(TextureFormat::a5i3, 8, 8, true), repeat(64, 0xF8), words({0x7FFF, 0x001F}))
           .build());
  // Both textures carry the clear flag, yet slot 0 goes from 0x7FFF to 0 in each. The texels 0xE0
  // and 0xF8 are index 0 with full alpha, so the slot really is drawn.
  ASSERT_TRUE(doc.recolor({}, options).ok());
  EXPECT_EQ(palette_area(doc, 0), words({0x0000, 0x03E0}));
  EXPECT_EQ(palette_area(doc, 1), words({0x0000, 0x03E0}));
}

TEST_F(DocumentTest, Imports) {
  write("not.png", repeat(40, 7));
  struct Case {
    std::string name;
    std::size_t texture;
    std::string png;  // a file name in the scratch folder
    ImportOptions options;
    CommandStatus status;
    // Set only for a refusal. A file that cannot be read or is no PNG counts as failed, and its
    // refusal stays empty.
    std::optional<RefusalKind> refusal;
    bool changed;
    std::string step;
  };
  // Keeps the palette the archive was opened with and only maps the image onto it, each pixel to
  // its nearest colour.
  const ImportOptions original{ImportPalette::original_palette, ErrorDiffusion::off};
  const std::vector<Case> cases = {
      {"new palette", 0, "quarters.png", {}, CommandStatus::done, {}, true, "Import PNG"},
      {"original palette",
       0,
       "quarters.png",
       original,
       CommandStatus::done,
       {},
       true,
       "Import (Original Palette)"},
      {"the image the texture shows", 0, "same.png", {}, CommandStatus::done, {}, false, ""},
      {"a wrong size", 0, "small.png", {}, CommandStatus::refused, RefusalKind::wrong_size, false, ""},
      {"no PNG", 0, "not.png", {}, CommandStatus::failed, {}, false, ""},
      {"a missing file", 0, "missing.png", {}, CommandStatus::failed, {}, false, ""},
      {"no texels to import into (DIRECT takes them)",
       2,
       "quarters.png",
       {},
       CommandStatus::done,
       {},
       true,
       "Import PNG"},
      {"a palette area past the end grows the archive",
       3,
       "quarters.png",
       {},
       CommandStatus::done,
       {},
       true,
       "Import PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(four_textures());
    // Texture 3 is imported into with no edit of its own; texture 0 is edited in its place.
    // Texture 2 has no palette, so its edit finds no slot and leaves no step.
    doc.set_slot_colors({{c.texture == 3 ? 0 : c.texture, 0, {9, 9, 9}}});  // an edit the import may undo
    png("quarters.png", quarters());
    // Made after the edit, from what texture 0 shows at this moment. Made any earlier it would
    // show the old colour, and the import would be a real change.
    png("same.png", *doc.decode(0));
    png("small.png", solid_image(16, 8, {0, 0, 0, 255}));
    const State before = state_of(doc);
    const std::size_t steps_before = doc.can_undo() ? 1 : 0;
    const ImportResult result = doc.import_png(c.texture, path(c.png), c.options);
    EXPECT_EQ(result.status, c.status) << result.failure;
    EXPECT_EQ(refusal_of(result), c.refusal);
    EXPECT_EQ(result.archive_changed(), c.changed);
    EXPECT_EQ(result.texture, c.texture);
    if (!c.changed) {
      EXPECT_EQ(state_of(doc), before);
      // An import that changes nothing adds no step, so undo still names the edit made before it.
      EXPECT_EQ(doc.undo_name(), steps_before ? "Colour edit" : "");
      continue;
    }
    EXPECT_EQ(doc.undo_name(), c.step);
    // The quality is of the texture as it now decodes, against the image.
    ASSERT_TRUE(result.quality.has_value());
    // A new palette can hold all four colours of the image. The original palette of texture 0 is
    // red, green, blue and black, so the white quarter has to take a colour that is not its own.
    EXPECT_EQ(result.quality->exact(), c.options.palette == ImportPalette::new_palette);
    const TextureRecord& rec = doc.records()[c.texture];
    // Reads as many bytes as the record's palette has, at the place the record gives, so bytes and
    // record must agree on position as well as on content.
    EXPECT_EQ(read_area(doc.bytes(), rec.palette_start(), rec.pal_data.size()), rec.pal_data);
    if (c.options.palette == ImportPalette::original_palette) {
      // The edit made before the import is gone: slot 0 is back from {9, 9, 9} to the colour it
      // was opened with.
      EXPECT_EQ(rec.pal_data, rec.pal_data_original);
    }
    if (c.texture == 3) {
      // The palette area is 8 bytes long and 2 of them were in the file, so filling all four slots
      // adds 6.
      EXPECT_EQ(doc.bytes().size(), before.bytes.size() + 6);
    }
    if (c.texture != 2 && c.options.palette == ImportPalette::new_palette) {
      EXPECT_TRUE(same_image(*doc.decode(c.texture), quarters()));
    }
  }
}

TEST_F(DocumentTest, ImportsOfACompressedTextureAndWithDithering) {
  ASSERT_TRUE(doc.open_bytes(FileSource{"c.spa"}, comp4x4_archive()).ok());
  const ImportResult refused = doc.import_png(0, png("q.png", quarters()), {});
  EXPECT_EQ(refusal_of(refused), RefusalKind::no_texel_layout);
  // Beside the refusal itself, a notice names the compressed format as the reason.
  EXPECT_EQ(refused.notices,
            (std::vector<Refusal>{{RefusalKind::compressed_4x4, 0, 0, TextureFormat::comp4x4}}));
  EXPECT_FALSE(doc.can_undo());

  // The same ramp with and without error diffusion: a parameter, nothing kept between calls.
  open(four_textures());
  const std::string ramp_png = png("ramp.png", ramp());
  const ImportOptions plain{ImportPalette::original_palette, ErrorDiffusion::off};
  const ImportOptions dithered{ImportPalette::original_palette, ErrorDiffusion::floyd_steinberg};
  ASSERT_TRUE(doc.import_png(1, ramp_png, plain).ok());
  // The palette is the original one in all three imports, so the bytes can differ only in how the
  // ramp is mapped onto it. The last import must give these bytes again, although it starts from
  // the dithered texels.
  const Bytes nearest = doc.bytes();
  ASSERT_TRUE(doc.import_png(1, ramp_png, dithered).ok());
  EXPECT_NE(doc.bytes(), nearest);
  ASSERT_TRUE(doc.import_png(1, ramp_png, plain).ok());
  EXPECT_EQ(doc.bytes(), nearest);
}

TEST_F(DocumentTest, ImportOfManyIsOneStepAndGoesOnPastAFailure) {
  open(four_textures());
  const State before = state_of(doc);
  const std::string q = png("quarters.png", quarters());
  // Texture 0 is listed twice and the second file does not exist. The later entries show that the
  // failure does not end the run and that each import sees what the ones before it did.
  const auto results = doc.import_many({{0, q}, {1, path("missing.png")}, {3, q}, {0, q}}, {});
  // The indexing below needs all four results, one for each entry, the failed one included.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results[0].archive_changed());
  EXPECT_EQ(results[1].status, CommandStatus::failed);
  EXPECT_TRUE(results[2].archive_changed());
  EXPECT_TRUE(results[3].image_unchanged);  // sees the first import of texture 0
  EXPECT_EQ(doc.undo_name(), "Import all");
  const State after = state_of(doc);
  const StepResult undone = doc.undo();
  // Undo names the textures whose bytes it changed, each once and in order. Texture 1 is missing
  // because its import failed.
  EXPECT_EQ(undone.textures_changed, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(state_of(doc), before);
  // The whole list was one step, so a single undo empties the history.
  EXPECT_FALSE(doc.can_undo());
  doc.redo();
  EXPECT_EQ(state_of(doc), after);
}

TEST_F(DocumentTest, ExportsWriteTheDecodedTexturesAndChangeNothing) {
  open(four_textures());
  // An unsaved edit, so the exported image must come from the document's current state and not
  // from the file on disk.
  doc.set_slot_colors({{0, 1, {1, 2, 3}}});
  const State before = state_of(doc);
  ExportResult one;
  one.path = path("t0.png");
  one.texture = 0;
  one.files_written = 1;
  EXPECT_EQ(doc.export_png(0, path("t0.png")), one);
  EXPECT_TRUE(same_image(decode_png(read_whole_file(path("t0.png"))).rgba, *doc.decode(0)));
  const std::string bad = path("a.spa/t0.png");
  EXPECT_EQ(doc.export_png(0, bad), ExportResult::fail("Cannot write \"" + bad + "\": Not a directory."));

  ExportResult all;
  all.path = path("all/deeper");
  all.files_written = 4;
  // Neither folder exists yet: the export creates both levels and writes one file for each
  // texture.
  EXPECT_EQ(doc.export_all(path("all/deeper")), all);
  for (const char* name : {"texture_00.png", "texture_01.png", "texture_02.png", "texture_03.png"}) {
    EXPECT_TRUE(fs::exists(path("all/deeper/") + name)) << name;
  }
  ExportResult failed =
      ExportResult::fail("Cannot create the folder \"" + path("a.spa/x") + "\": Not a directory.");
  // The failed result also says which folder was asked for, unlike the failure of a single export
  // above.
  failed.path = path("a.spa/x");
  EXPECT_EQ(doc.export_all(path("a.spa/x")), failed);
  EXPECT_EQ(state_of(doc), before);

  ASSERT_TRUE(doc.open_bytes(FileSource{"c.spa"}, comp4x4_archive()).ok());
  ExportResult skipped;
  skipped.path = path("none");
  skipped.notices = {{RefusalKind::compressed_4x4, 0, 0, TextureFormat::comp4x4}};
  // For the whole archive a compressed texture is passed over: its index is listed with a notice,
  // no file is counted and the export still succeeds. Asked for by itself, the same texture is a
  // refusal.
  skipped.skipped = {0};
  EXPECT_EQ(doc.export_all(path("none")), skipped);
  EXPECT_EQ(doc.export_png(0, path("c.png")),
            ExportResult::refuse({RefusalKind::compressed_4x4, 0, 0, TextureFormat::comp4x4}));
}

TEST_F(DocumentTest, UndoAndRedoOfEveryKindOfChangeAreExact) {
  RecolorOptions turn;
  turn.hue_degrees = 120;
  const ImportOptions original{ImportPalette::original_palette, ErrorDiffusion::off};
  struct Case {
    std::string step;
    // The second argument is the path of the four-colour image, made anew for each case after the
    // archive is opened.
    std::function<bool(Document&, const std::string& png)> change;  // true: the archive changed
  };
  const std::vector<Case> cases = {
      {"Colour edit",
       [](Document& d, auto&) {
         // One call that edits two textures is one step, so a single undo has to restore both.
         return d.set_slot_colors({{0, 1, {1, 2, 3}}, {1, 0, {9, 9, 9}}}).archive_changed();
       }},
      {"Set palette",
       [](Document& d, auto&) {
         // Texture 3 is the one whose palette runs past the end; slot 0 is its only stored colour,
         // so this edit stays inside the file.
         return d.set_palette(3, {{40, 50, 60}}).archive_changed();
       }},
      {"Copy palette", [](Document& d, auto&) { return d.copy_palette(0, 1).archive_changed(); }},
      {"Recolour", [&turn](Document& d, auto&) { return d.recolor({}, turn).archive_changed(); }},
      {"Import PNG", [](Document& d, auto& png) { return d.import_png(0, png, {}).archive_changed(); }},
      {"Import (Original Palette)",
       [&original](Document& d, auto& png) { return d.import_png(1, png, original).archive_changed(); }},
      {"Import PNG",
       [](Document& d, auto& png) {
         return d.import_png(3, png, {}).archive_changed();
       }},  // grows the archive
      {"Import all",
       [](Document& d, auto& png) {
         // The results are not looked at here. That the archive changed shows in the unsaved mark,
         // which is checked after each case.
         d.import_many({{0, png}, {3, png}}, {});
         return true;
       }},
      // Steps that write the same bytes twice: undo must restore them newest first.
      {"Colour edit",
       [](Document& d, auto&) {
         // Slot 1 starts as 0x83E0, becomes 0 for {1, 2, 3} and then takes the second colour.
         // Undone newest first it goes back to 0 and then to 0x83E0; in the other order it would
         // end at 0.
         return d.set_slot_colors({{0, 1, {1, 2, 3}}, {0, 1, {40, 50, 60}}}).archive_changed();
       }},
      {"Import all",
       [this](Document& d, auto& png) {
         // The parameter png hides the fixture's method of that name, hence this->png. The second
         // import writes over the same texels and palette as the first, now inside a grouped step.
         d.import_many({{0, png}, {0, this->png("ramp.png", ramp())}}, {});
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    open(four_textures());
    const std::string q = png("q.png", quarters());
    // A saved edit first, so undo meets the saved state in the middle of the history.
    doc.set_slot_colors({{1, 3, {200, 0, 0}}});
    // From here the saved state has one step before it, and the change under test comes after it.
    ASSERT_TRUE(doc.save(path("saved.spa")).ok());
    const State saved = state_of(doc);
    ASSERT_TRUE(c.change(doc, q));
    const State changed = state_of(doc);
    EXPECT_TRUE(changed.unsaved);
    EXPECT_EQ(doc.undo_name(), c.step);

    const StepResult undone = doc.undo();
    EXPECT_EQ(undone.step, c.step);
    EXPECT_FALSE(undone.textures_changed.empty());
    // The unsaved mark is part of the state, so undo must also notice that it has arrived at the
    // bytes last saved.
    EXPECT_EQ(state_of(doc), saved);  // bytes, size and palettes; back at the saved state
    EXPECT_EQ(doc.redo_name(), c.step);
    EXPECT_EQ(doc.redo().step, c.step);
    EXPECT_EQ(state_of(doc), changed);

    doc.undo();
    // Takes back the edit that was saved. The archive is now as it was opened, which differs from
    // saved.spa, so it counts as unsaved again.
    doc.undo();  // past the saved state
    EXPECT_TRUE(doc.unsaved());
    EXPECT_EQ(state_of(doc).bytes, four_textures());
    // Both steps are undone, and a third undo is refused without doing anything.
    EXPECT_EQ(command_refusal_of(doc.undo()), CommandRefusal::no_step);
    doc.redo();
    // Redoing the first edit leads forward to the saved state, and the mark clears from this side
    // too.
    EXPECT_FALSE(doc.unsaved());
  }
}

TEST_F(DocumentTest, ANewChangeDropsTheRedoStepsAndTheHistoryKeepsItsNewestSteps) {
  open(four_textures());
  doc.set_slot_colors({{0, 0, {0, 0, 0}}});
  doc.undo();
  doc.set_slot_colors({{0, 0, {255, 255, 255}}});
  // The black edit was undone but could still be redone. The white one starts from the same state,
  // so the old step no longer leads anywhere and is dropped.
  EXPECT_FALSE(doc.can_redo());
  EXPECT_EQ(command_refusal_of(doc.redo()), CommandRefusal::no_step);
  EXPECT_TRUE(doc.unsaved());
  doc.undo();
  // Nothing was ever saved here: the state as opened counts as the saved one.
  EXPECT_FALSE(doc.unsaved());

  for (std::size_t i = 0; i < MAX_UNDO_STEPS + 10; ++i) {
    // Red alternates between 0 and 8, which 5 bits store as 0 and 1. Each pass therefore changes
    // the slot and records a step; writing one colour over and over would record only the first.
    doc.set_slot_colors({{0, 0, {static_cast<std::uint8_t>(8 * (i % 2)), 0, 0}}});
  }
  std::size_t undone = 0;
  while (doc.undo().ok()) ++undone;
  // Ten steps more than the cap were made, and the ten oldest are gone.
  EXPECT_EQ(undone, MAX_UNDO_STEPS);
  EXPECT_TRUE(doc.unsaved());  // the state as opened is no longer in the history
}

TEST_F(DocumentTest, AGroupedStepKeepsTheHistoryWithinItsCap) {
  open(four_textures());
  for (std::size_t i = 0; i < MAX_UNDO_STEPS; ++i) {
    // Fills the history exactly to its cap, so the grouped import that follows is the step that
    // goes over it.
    doc.set_slot_colors({{0, 0, {static_cast<std::uint8_t>(8 * (i % 2)), 0, 0}}});
  }
  const std::string q = png("quarters.png", quarters());
  doc.import_many({{0, q}, {3, q}}, {});
  std::size_t undone = 0;
  while (doc.undo().ok()) ++undone;
  // The group counts as one step however many imports it holds, and one old step makes room for
  // it.
  EXPECT_EQ(undone, MAX_UNDO_STEPS);
}

TEST_F(DocumentTest, AnArchiveOpenedAfterAnotherWasChangedAndSavedIsNotUnsaved) {
  open(four_textures());
  doc.set_slot_colors({{0, 0, {0, 0, 0}}});
  ASSERT_TRUE(doc.save(path("a.spa")).ok());
  ASSERT_TRUE(doc.open(write("b.spa", comp4x4_archive())).ok());
  // The first archive was saved with one step in its history. The second begins with an empty
  // history and its own saved state, so nothing of the first one's may carry over.
  EXPECT_FALSE(doc.unsaved());  // so Open and Exit have nothing to ask
}

TEST_F(DocumentTest, TheHistoryKeepsItsNewestStepsWithinItsByteCap) {
  // A DIRECT texture of 1 MiB: each import records 2 MiB (the bytes before and after).
  constexpr std::uint32_t W = 1024, H = 512;
  ASSERT_TRUE(doc.open_bytes(FileSource{"big.spa"},
                             ArchiveBuilder()
                                 .block(make_tex_param(TextureFormat::direct, W, H), repeat(W * H * 2, 0))
                                 .build())
                  .ok());
  const std::string black = png("black.png", solid_image(W, H, {0, 0, 0, 255}));
  const std::string white = png("white.png", solid_image(W, H, {255, 255, 255, 255}));
  // One step costs 2 * W * H bytes before and as many after, so 4 * W * H. The quotient is rounded
  // down because a step is kept whole or not at all. It must not be above MAX_UNDO_STEPS, or the
  // other cap would cut the history first.
  const std::size_t fits = static_cast<std::size_t>(MAX_UNDO_BYTES / (4 * W * H));
  // Black and white take turns so that each import changes the texels and is recorded. Three more
  // than fit are made, so the oldest have to go.
  for (std::size_t i = 0; i < fits + 3; ++i)
    ASSERT_TRUE(doc.import_png(0, i % 2 ? black : white, {}).archive_changed());
  std::size_t undone = 0;
  while (doc.undo().ok()) ++undone;
  // Counts the steps left by undoing them all; a step dropped too early or too late shows as a
  // different number.
  EXPECT_EQ(undone, fits);
}

}  // namespace
}  // namespace quibor::testing
