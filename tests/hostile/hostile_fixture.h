#pragma once
// The editor test fixture, and a snapshot of everything a hostile input must
// leave alone: the document, the list, the views and the files in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "archive/file_io.h"
#include "editor/editor.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/editor_fixture.h"
#include "support/image_helpers.h"

namespace quibor::testing {

// Everything the user can see or save, to compare before and after a command.
struct Snapshot {
  std::string path;
  Bytes bytes;
  bool unsaved = false;
  std::vector<Bytes> pal_data;
  std::vector<std::string> rows;
  std::optional<std::size_t> selection;
  std::optional<RgbaImage> image;
  std::vector<Swatch> swatches;
  std::map<std::string, Bytes> files;  // every regular file in the scratch folder, by name
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class HostileTest : public EditorTest {
 protected:
  // Writes a PNG of a solid colour and gives its path.
  std::string png_file(const std::string& name, std::uint32_t width = 8, std::uint32_t height = 8) {
    return write(name, encode_png_rgba(solid_image(width, height, {200, 100, 50, 255})));
  }

  Snapshot snapshot() const {
    Snapshot s{editor.document().path(),
               editor.document().bytes(),
               editor.document().unsaved(),
               {},
               view.rows,
               view.selection,
               view.image,
               view.swatches,
               {}};
    for (const auto& rec : editor.document().records()) s.pal_data.push_back(rec.pal_data);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      if (entry.is_regular_file())
        s.files[utf8_text(entry.path().lexically_relative(dir_))] = read_whole_file(utf8_text(entry.path()));
    }
    return s;
  }
};

// A small archive to have open when the hostile input arrives: one PLTT16 texture of 8x8.
inline Bytes good_archive() {
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21),
             words({0x001F, 0x03E0, 0x7C00, 0x7FFF}))
      .build();
}

}  // namespace quibor::testing
