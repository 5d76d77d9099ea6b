// Saves into a watched folder, as image editors make them: each told of once, when whole.
#include "archive/folder_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace quibor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A PNG as far as the watch can tell: the signature, some bytes, IEND.
Bytes png_like(std::uint8_t fill) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  b.insert(b.end(), 100, fill);
  const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  b.insert(b.end(), end.begin(), end.end());
  return b;
}

void put(const fs::path& path, ByteView bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The PNG written in SetUp is on disk before a test makes its watch, so it counts as already
// there. The tests therefore make the watch first and save afterwards; a save made earlier would
// belong to the starting state.
class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quibor_watch_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_ / "fx");
    put(dir_ / "fx" / "texture_00.png", png_like(1));
  }
  void TearDown() override { fs::remove_all(dir_); }

  FolderWatch watch() const { return FolderWatch(dir_.string(), ".png", is_whole_png); }
  std::vector<std::string> names(const std::vector<SavedFile>& saved) const {
    std::vector<std::string> out;
    // Relative names with forward slashes let the expectations read the same on Windows, and leave
    // out the random folder name.
    for (const auto& s : saved) out.push_back(fs::relative(s.path, dir_).generic_string());
    return out;
  }

  fs::path dir_;
};

TEST_F(FolderWatchTest, ASaveIsToldOnceAndWhatWasThereIsNot) {
  FolderWatch w = watch();
  EXPECT_TRUE(w.wait(300ms).empty());
  // Same name and same length (8 + 100 + 12 = 120 bytes) as the file from SetUp; the content
  // differs only in the fill byte.
  put(dir_ / "fx" / "texture_00.png", png_like(2));
  put(dir_ / "fx" / "notes.txt", png_like(2));  // not a PNG name
  const auto saved = w.wait(3s);
  EXPECT_EQ(names(saved), std::vector<std::string>{"fx/texture_00.png"});
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].bytes, png_like(2));
  EXPECT_TRUE(w.wait(400ms).empty());
}

TEST_F(FolderWatchTest, AFileWrittenInStepsIsToldOnceWhole) {
  FolderWatch w = watch();
  const Bytes whole = png_like(3);
  // The first 40 bytes are the 8-byte signature and 32 fill bytes, with no IEND, so is_whole_png
  // refuses them and the wait must run out with nothing told.
  put(dir_ / "fx" / "texture_00.png", ByteView(whole).first(40));
  EXPECT_TRUE(w.wait(600ms).empty());
  put(dir_ / "fx" / "texture_00.png", whole);
  const auto saved = w.wait(3s);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].bytes, whole);
  EXPECT_TRUE(w.wait(400ms).empty());
}

TEST_F(FolderWatchTest, ARenameOverTheFileAndANewFolderCount) {
  FolderWatch w = watch();
  // This name ends in .tmp, outside the watched .png, so the rename is what brings a matching name
  // into being.
  put(dir_ / "fx" / ".texture_00.png.tmp", png_like(4));
  fs::rename(dir_ / "fx" / ".texture_00.png.tmp", dir_ / "fx" / "texture_00.png");
  EXPECT_EQ(names(w.wait(3s)), std::vector<std::string>{"fx/texture_00.png"});
  EXPECT_TRUE(w.wait(400ms).empty());
  // Both folder levels are made after the watch began, so a watch covering just the folders it
  // started with would miss this save.
  fs::create_directories(dir_ / "new" / "0001");
  put(dir_ / "new" / "0001" / "texture_02.png", png_like(5));
  EXPECT_EQ(names(w.wait(3s)), std::vector<std::string>{"new/0001/texture_02.png"});
}

TEST(FolderWatchPng, WholeMeansSignatureAndEnd) {
  const Bytes png = png_like(0);
  EXPECT_TRUE(is_whole_png(png));
  // One byte short cuts into the end mark; the next check drops the first signature byte instead.
  EXPECT_FALSE(is_whole_png(ByteView(png).first(png.size() - 1)));
  EXPECT_FALSE(is_whole_png(ByteView(png).subspan(1)));
  EXPECT_FALSE(is_whole_png({}));
}

}  // namespace
}  // namespace quibor
