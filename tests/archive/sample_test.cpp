/*
 * Runs the sample generator into a temporary file and compares the result byte for byte with the
 * archive in the source tree, then scans that archive and checks the nine textures it holds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "codec/texel_codec.h"

namespace quibor {
namespace {

std::string sample_path() {
  return std::string(QUIBOR_SOURCE_DIR) + "/examples/sample.spa";
}

TEST(Sample, RegeneratingGivesTheCommittedBytes) {
  char temp[] = "/tmp/quibor_sample_XXXXXX";
  // mkstemp fills in the X's of the array in place, so temp has to be writable. Only the name is
  // needed afterwards, because the generator opens the file itself.
  const int fd = ::mkstemp(temp);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string command = std::string(QUIBOR_MAKE_SAMPLE) + " " + temp;
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Bytes fresh = read_whole_file(temp);
  ::unlink(temp);
  EXPECT_EQ(fresh, read_whole_file(sample_path())) << "rebuild it: make_sample examples/sample.spa";
}

TEST(Sample, HoldsOneTextureOfEachFormat) {
  const Bytes data = read_whole_file(sample_path());
  const auto records = scan_texture_blocks(data);
  // This has to stop the test on failure: the loop indexes formats[] by record number, and records
  // 5 and 8 are used after it.
  ASSERT_EQ(records.size(), 9u);
  const TextureFormat formats[] = {TextureFormat::pltt256, TextureFormat::a3i5,   TextureFormat::pltt4,
                                   TextureFormat::pltt16,  TextureFormat::none,   TextureFormat::comp4x4,
                                   TextureFormat::a5i3,    TextureFormat::direct, TextureFormat::pltt16};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TextureRecord& rec = records[i];
    SCOPED_TRACE(get_format_name(static_cast<int>(rec.tex_param & 7)));
    EXPECT_EQ(parse_tex_param(rec.tex_param).format, formats[i]);
    EXPECT_EQ(read_texel_area(data, rec).size(), rec.tex_len);
    EXPECT_EQ(rec.pal_data.size(), rec.pal_len);
    const auto img = decode_to_image(read_texel_area(data, rec), rec.pal_data, rec.tex_param, rec.tex_len,
                                     rec.pal_len, rec.t44_len);
    EXPECT_EQ(img.ok(), formats[i] != TextureFormat::comp4x4);
  }
  EXPECT_GT(records[5].t44_len, 0u);
  // Ten bytes are five 16-bit colours, fewer than the 16 that PLTT16 can address.
  EXPECT_EQ(records[8].pal_len, 10u);
}

}  // namespace
}  // namespace quibor
