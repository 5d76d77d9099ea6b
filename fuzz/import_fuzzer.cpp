// Both imports end to end through the editor, as a user runs them: a one-texture archive built
// from parameters in the input (format, sides 8..32, lengths that may run past the end, a cut
// tail), opened from a file, then "Import PNG" and "Import (Original Palette)" with a PNG taken
// from the rest of the input (as is, checksums repaired, or built to the texture's size).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "editor/editor.h"
#include "fuzz_support.h"
#include "support/editor_fakes.h"

using namespace quibor;
using quibor::fuzz::FuzzInput;
using quibor::testing::FakeView;
using quibor::testing::ScriptedDialogs;

namespace {

constexpr std::size_t ARCHIVE_HEADER_BYTES = 16;
constexpr std::size_t MAX_DATA_BYTES = 4096;

// A scratch folder for the process, on a memory file system when there is one.
class ScratchDir {
 public:
  ScratchDir() {
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    dir_ = base / ("quibor-fuzz-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::size_t texel_bytes_for(TextureFormat format, std::size_t pixels) {
  switch (format) {
    case TextureFormat::pltt4:
      return pixels / 4;
    case TextureFormat::pltt16:
      return pixels / 2;
    case TextureFormat::direct:
      return 2 * pixels;
    default:
      return pixels;
  }
}

// Header, one block, and a tail; the lengths in the block header may disagree with the data.
Bytes make_archive(FuzzInput& in, std::uint32_t& tex_param) {
  const std::uint8_t format_byte = in.byte();
  const std::uint8_t sides = in.byte();
  tex_param = (format_byte & 7u) | (((sides & 3u) % 3u) << 4) | ((((sides >> 2) & 3u) % 3u) << 8) |
              ((format_byte & 8) != 0 ? COLOR0_TRANSPARENT_MASK : 0u);
  const TexParam p = parse_tex_param(tex_param);
  const std::size_t exact = texel_bytes_for(p.format, static_cast<std::size_t>(p.width) * p.height);

  const std::uint8_t len_choice = in.byte();
  std::uint32_t tex_len = static_cast<std::uint32_t>(exact);
  if ((len_choice & 3) == 1) tex_len = in.u16() % MAX_DATA_BYTES;
  if ((len_choice & 3) == 2) tex_len = 0xFFFFFFFF;
  std::uint32_t pal_len = 2u * in.byte() + ((len_choice & 4) != 0 ? 1u : 0u);
  if ((len_choice & 24) == 24) pal_len = 0xFFFFFFFF;
  const std::uint32_t t44_len = (len_choice & 32) != 0 ? in.byte() : 0u;

  Bytes out = {'Q', 'S', 'P', 'A', '0', '1', 0, 0, 0, 0, 1, 0};
  out.resize(ARCHIVE_HEADER_BYTES, 0);
  out.insert(out.end(), {0x20, 0x54, 0x50, 0x53});
  put_u32(out, tex_param);
  put_u32(out, tex_len);
  put_u32(out, 0);
  put_u32(out, pal_len);
  put_u32(out, 0);
  put_u32(out, t44_len);
  put_u32(out, 0);
  const std::uint64_t declared = std::uint64_t{tex_len} + pal_len + t44_len;
  const auto body = static_cast<std::size_t>(std::min<std::uint64_t>(MAX_DATA_BYTES, declared));
  Bytes data = in.take(body);
  data.resize(body, 0);
  out.insert(out.end(), data.begin(), data.end());
  const std::size_t cut = (len_choice & 64) != 0 ? in.byte() : 0;
  out.resize(out.size() > cut ? out.size() - cut : 0);
  return out;
}

Bytes make_png(FuzzInput& in, const TexParam& p) {
  const std::uint8_t mode = in.byte();
  if ((mode & 3) == 0) return in.rest();
  if ((mode & 3) == 1) {
    Bytes file = in.rest();
    fuzz::fix_png_crcs(file);
    return file;
  }
  if ((mode & 4) != 0) return fuzz::synth_png(in).file;
  return fuzz::synth_png(in, p.width, p.height).file;
}

// Every failure shown to the user is a sentence of ours, never a library's internal text.
void check_boxes(const ScriptedDialogs& dialogs) {
  for (const auto& box : dialogs.boxes) {
    if (box.kind != MessageKind::error || box.title != "Error") continue;
    FUZZ_CHECK(!box.text.empty() && box.text.back() == '.');
    FUZZ_CHECK(box.text.find("std::") == std::string::npos);
  }
}

// An import writes only into the texel and palette areas of its record, and pal_data matches
// the palette area whenever that area lies inside the buffer.
void check_document(const Document& doc, const Bytes& before, const Bytes& pal_original) {
  FUZZ_CHECK(doc.records().size() == 1);
  const TextureRecord& rec = doc.records()[0];
  FUZZ_CHECK(rec.pal_data_original == pal_original);
  FUZZ_CHECK(rec.pal_data.size() <= rec.pal_len);
  const Bytes& after = doc.bytes();
  FUZZ_CHECK(after.size() >= before.size());
  if (rec.further_start() <= before.size()) FUZZ_CHECK(after.size() == before.size());
  const std::uint64_t areas_begin = rec.texel_start(), areas_end = rec.further_start();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i >= areas_begin && i < areas_end) continue;
    FUZZ_CHECK(after[i] == before[i]);
  }
  if (pos_add(rec.palette_start(), rec.pal_len) <= before.size()) {
    FUZZ_CHECK(read_area(after, rec.palette_start(), rec.pal_data.size()) == rec.pal_data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchDir scratch;
  FuzzInput in(data, size);
  std::uint32_t tex_param = 0;
  const Bytes archive = make_archive(in, tex_param);
  const Bytes png = make_png(in, parse_tex_param(tex_param));
  const std::string archive_path = scratch.path("a.spa"), png_path = scratch.path("i.png");
  write_whole_file(archive_path, archive);
  write_whole_file(png_path, png);

  ScriptedDialogs dialogs;
  FakeView view;
  Editor editor(dialogs, view);
  editor.open_path(archive_path);
  check_boxes(dialogs);
  if (editor.document().records().empty()) return 0;
  const Bytes before = editor.document().bytes();
  const Bytes pal_original = editor.document().records()[0].pal_data_original;

  dialogs.open_answers.push_back(png_path);
  editor.import_png();
  check_boxes(dialogs);
  check_document(editor.document(), before, pal_original);

  dialogs.open_answers.push_back(png_path);
  editor.import_with_original_palette();
  check_boxes(dialogs);
  check_document(editor.document(), before, pal_original);
  return 0;
}
