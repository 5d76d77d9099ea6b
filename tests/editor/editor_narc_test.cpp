// Open and Save of a particle archive that is a member of a NARC, driven headless.
#include "support/editor_fixture.h"
#include "support/narc_builder.h"

namespace quibor::testing {
namespace {

// An 8 x 8 texture at four bits a texel, hence the 32 texel bytes wherever a block is built with
// it.
const std::uint32_t PLTT16_8 = make_tex_param(TextureFormat::pltt16, 8, 8);

// Member 1 is no particle archive; members 0 and 2 are, with odd sizes around them.
NarcBuilder three_members() {
  // The sizes follow from the layout: 16 header bytes, then 68 per texture (32 of block header, 32
  // of texels, 4 of palette). That gives 152 bytes for member 0 and 84 for member 2, as the
  // chooser lists them.
  NarcBuilder builder;
  builder.member(particle_archive(0x001F, 2)).member(repeat(7, 0x44)).member(particle_archive(0x7C00));
  return builder;
}

ChosenColor color(int r, int g, int b) {
  return {r, g, b, ""};
}

// Opening a NARC takes two dialogs, so its helper queues two answers. The row it takes counts the
// lines offered, not the members: row 1 of three_members() is member 2. An empty row stands for a
// cancelled chooser.
class EditorNarcTest : public EditorTest {
 protected:
  // File > Open on the NARC, the chooser answered with `row`.
  CommandResult open_narc(const Bytes& narc, std::optional<std::size_t> row,
                          const std::string& name = "a.narc") {
    dialogs.open_answers.push_back(write(name, narc));
    dialogs.member_answers.push_back(row);
    return editor.open_file();
  }
  // The source is optional, so it is tested before it is read; a document without one counts as no
  // NARC member.
  bool is_narc_member() const {
    return doc().source() && std::holds_alternative<NarcMemberSource>(*doc().source());
  }
};

TEST_F(EditorNarcTest, OpenOffersTheParticleArchivesAndOpensTheOneChosen) {
  const Bytes narc = three_members().build();
  EXPECT_EQ(open_narc(narc, 1), DONE.loaded(1));

  ASSERT_EQ(dialogs.member_requests.size(), 1u);
  // Member 1 is missing from the list, yet the others keep their own numbers. The last field is
  // empty because no member of this NARC was open when the chooser came up.
  EXPECT_EQ(dialogs.member_requests[0], (MemberChoiceRequest{"Select a particle archive",
                                                             "a.narc",
                                                             {"Member 0000       152 bytes    2 textures",
                                                              "Member 0002        84 bytes    1 texture"},
                                                             std::nullopt}));
  EXPECT_EQ(doc().bytes(), particle_archive(0x7C00));
  EXPECT_EQ(doc().path(), path("a.narc"));
  ASSERT_TRUE(is_narc_member());
  EXPECT_EQ(std::get<NarcMemberSource>(*doc().source()).member, 2u);
  EXPECT_EQ(view.rows.size(), 1u);
  // The word 0x7C00 has its five blue bits set, which tells member 2 from member 0, whose word
  // 0x001F is red.
  EXPECT_EQ(view.swatches.at(0).text, "#0000FF");
  EXPECT_EQ(dialogs.boxes, (std::vector<Box>{info("Ready", "1 textures loaded")}));
  // The same NARC again: the chooser starts on the member open now.
  EXPECT_EQ(open_narc(narc, 0), DONE.loaded(2));
  // The request holds the state before the new choice. It names a row again, so member 2 appears
  // as 1.
  EXPECT_EQ(dialogs.member_requests.at(1).current, 1u);
}

TEST_F(EditorNarcTest, ChooserCancelledChangesNothing) {
  open(particle_archive(0x001F));
  // A full copy of the document, since the checks below need the values from before the command.
  // The generation is compared too, because it would betray a reload that happened to leave equal
  // bytes.
  const Document before = doc();
  EXPECT_EQ(open_narc(three_members().build(), std::nullopt), CANCELLED);
  EXPECT_EQ(doc().bytes(), before.bytes());
  EXPECT_EQ(doc().path(), before.path());
  EXPECT_EQ(doc().generation(), before.generation());
  EXPECT_FALSE(is_narc_member());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(EditorNarcTest, SaveWritesTheWholeNarcWithOnlyTheEditedColourChanged) {
  // The builder is kept after building because data_offset() is needed further down. The name
  // bytes are there to be carried through a save unchanged.
  NarcBuilder builder = three_members();
  const Bytes narc = builder.names(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}).build();
  open_narc(narc, 0);
  // A save without an edit comes first and must reproduce the NARC exactly; otherwise the
  // differences counted later could not be put down to the edit.
  dialogs.save_answers.push_back(path("same.narc"));
  EXPECT_EQ(editor.save(), DONE);
  EXPECT_EQ(dialogs.save_requests.back(), (SaveFileRequest{"", {}, ".narc", "edited.narc"}));
  EXPECT_EQ(dialogs.boxes.back(), info("Saved", ".narc saved:\n" + path("same.narc")));
  EXPECT_EQ(read_whole_file(path("same.narc")), narc);

  // Red to green is 0x001F to 0x03E0, so both bytes of the word change (1F 00 to E0 03) and both
  // must turn up in the list of differences.
  dialogs.color_answers.push_back(color(0, 255, 0));
  ASSERT_TRUE(view.binding.has_value());
  editor.edit_color(*view.binding, 0);
  dialogs.save_answers.push_back(path("edited.narc"));
  editor.save();
  const Bytes saved = read_whole_file(path("edited.narc"));
  // Stops the test on a size mismatch, since the loop indexes both buffers by the same i.
  ASSERT_EQ(saved.size(), narc.size());
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] != narc[i]) differing.push_back(i);
  }
  // Member 0 begins at the data offset. An archive built with the same texels and no palette is 16
  // + 32 + 32 = 80 bytes, just the distance from the member's start to its first palette word.
  const std::uint64_t palette_at =
      builder.data_offset() + ArchiveBuilder().block(PLTT16_8, repeat(32, 0)).build().size();
  EXPECT_EQ(differing, (std::vector<std::size_t>{palette_at, palette_at + 1}));
}

TEST_F(EditorNarcTest, APlainArchiveOpenedAfterwardsSavesAsItself) {
  open_narc(three_members().build(), 0);
  const Bytes plain = particle_archive(0x1234);
  // Replaces the NARC member, and the record of where it came from has to go with it. If it
  // stayed, the save would offer .narc and wrap the plain archive in the old container.
  open(plain);
  EXPECT_FALSE(is_narc_member());
  dialogs.save_answers.push_back(path("out.spa"));
  editor.save();
  EXPECT_EQ(dialogs.save_requests.back().initial_name, "edited.spa");
  EXPECT_EQ(read_whole_file(path("out.spa")), plain);
}

TEST_F(EditorNarcTest, ANarcCutShortOrBrokenIsCalledADamagedNarcAndTheOpenArchiveStays) {
  open(particle_archive(0x001F));
  const Bytes before = doc().bytes();
  const Bytes whole = three_members().build();
  // Half the file leaves the header's size larger than what is there. The second case keeps all
  // the bytes and flips the lowest bit of the size field at offset 8, so it is wrong by one.
  Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  Bytes wrong_size = whole;
  wrong_size[8] ^= 1;
  for (const Bytes& file : {cut, wrong_size}) {
    // No member answer is queued: the damage has to be found before a chooser is shown, which the
    // empty request list confirms.
    dialogs.open_answers.push_back(write("b.narc", file));
    EXPECT_EQ(editor.open_file().status, CommandStatus::failed);
    EXPECT_TRUE(dialogs.member_requests.empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Open error");
    // The reader's sentence says what is wrong: here, sizes that do not agree.
    EXPECT_EQ(dialogs.boxes[0].text.rfind("b.narc is a damaged NARC. The NARC says it has ", 0), 0u)
        << dialogs.boxes[0].text;
    EXPECT_EQ(doc().bytes(), before);
    dialogs.boxes.clear();
  }
}

TEST_F(EditorNarcTest, MembersThatCannotBeOpenedSayWhy) {
  // Written once and opened by path below, as open_member() takes the number directly and no
  // dialog is involved.
  const std::string narc = write("a.narc", three_members().build());
  struct Case {
    std::size_t member;
    std::string message;
  };
  // The first member exists but has the wrong contents; the second number is one past the end, as
  // three members are numbered 0 to 2.
  const Case cases[] = {{1, "Member 1 of the NARC is not a particle archive."},
                        {3, "The NARC has 3 members; there is no member 3."}};
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    EXPECT_EQ(editor.open_member(narc, c.member).status, CommandStatus::failed);
    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{error("Open error", c.message)}));
    // Nothing was opened earlier in this test, so a failure must leave the document empty.
    EXPECT_TRUE(doc().bytes().empty());
  }
  dialogs.boxes.clear();
  // With no member worth offering, the open ends in an error and not in an empty chooser.
  dialogs.open_answers.push_back(write("none.narc", NarcBuilder().member(repeat(9, 1)).build()));
  editor.open_file();
  EXPECT_TRUE(dialogs.member_requests.empty());
  EXPECT_EQ(
      dialogs.boxes,
      (std::vector<Box>{error("Open error", "The NARC holds 1 member, and none is a particle archive.")}));
}

}  // namespace
}  // namespace quibor::testing
