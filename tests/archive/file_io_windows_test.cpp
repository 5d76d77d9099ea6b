// The file layer's promises where only Windows can break them: names in any script through the
// wide calls, backslashes and drive letters, the read-only attribute, and a file another program
// holds open, which Windows will not let us replace.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "archive/windows_text.h"
#include "support/temp_folder.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;

const Bytes OLD = {'o', 'l', 'd'};
const Bytes NEW = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

// Files in the folder, by name, so that a temporary file left behind shows.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(utf8_text(entry.path().filename()));
  return names;
}

std::string with_backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string absolute_path(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(wide_from_utf8(path).c_str(), MAX_PATH * 4, full, nullptr);
  return utf8_from_wide(std::wstring(full, n));
}

TEST(WindowsFiles, NamesInAnyScriptAndEverySpellingOfAPathReachOneFile) {
  testing::TempFolder dir("quibor-windows");
  for (const std::string name :
       {"caf\xC3\xA9.spa", "\xE3\x83\x86\xE3\x82\xAF\xE3\x82\xB9\xE3\x83\x81\xE3\x83\xA3.spa",
        "\xCE\xA9mega.narc"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    write_whole_file(path, OLD);
    write_whole_file(path, NEW);  // the replace, through the same names
    EXPECT_EQ(read_whole_file(path), NEW);
    EXPECT_TRUE(fs::exists(utf8_path(path)));
    const std::string absolute = absolute_path(path);
    ASSERT_GE(absolute.size(), 3u);
    EXPECT_EQ(absolute[1], ':') << "a drive letter";
    for (const std::string& spelling : {with_backslashes(path), absolute, with_backslashes(absolute)}) {
      EXPECT_EQ(read_whole_file(spelling), NEW) << spelling;
      EXPECT_EQ(file_identity(spelling), file_identity(path)) << spelling;
    }
  }
  EXPECT_NE(file_identity(dir / "caf\xC3\xA9.spa"), file_identity(dir / "\xCE\xA9mega.narc"));
  EXPECT_EQ(file_identity(dir / "absent.spa"), std::nullopt);
  EXPECT_EQ(names_in(dir.path()).size(), 3u) << "no temporary file left";
}

TEST(WindowsFiles, AFileThatMayNotBeReplacedFailsClearlyAndKeepsItsBytes) {
  testing::TempFolder dir("quibor-windows");
  const std::string path = dir / "fx.spa";
  const std::wstring wide = wide_from_utf8(path);
  const struct {
    const char* name;
    std::string message;
    std::function<void()> hold;     // makes the file one Windows will not let us replace
    std::function<void()> release;  // and undoes that
  } cases[] = {
      {"the read-only attribute", path + " is read-only.",
       [&] { ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY)); },
       [&] { SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL); }},
      {"open in another program", "Cannot write \"" + path + "\": The file is open in another program.",
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_whole_file(path, OLD);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.hold) {
      c.hold();
    } else {
      // As an editor that keeps its document open without sharing it.
      held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    try {
      write_whole_file(path, NEW);
      ADD_FAILURE() << "the write went through";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    if (c.release) c.release();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(read_whole_file(path), OLD);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"fx.spa"}) << "no temporary file left";
  }
}

TEST(WindowsFiles, FailuresNameThePathInUtf8) {
  testing::TempFolder dir("quibor-windows");
  const std::string missing = dir /
                              "\xCE\xA9"
                              "/none.spa";
  try {
    read_whole_file(missing);
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"" + missing + "\": No such file or directory.");
  }
  try {
    read_whole_file(dir.path().string());
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quibor
