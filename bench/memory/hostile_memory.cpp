// Peak memory of the program while it handles each hostile input.
//   hostile_memory            runs every case in a child process of its own and prints each
//                             case's peak resident memory; exits 1 when a hostile case passes
//                             the limit or any case crashes
//   hostile_memory CASE       runs one case in this process and prints what the user sees
//   hostile_memory --list     names the cases
// Each case drives the editor headless, as the window would, on inputs built here in code; the
// ROM cases read and list a hostile ROM image from a file, as the command line does.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "codec/image.h"
#include "editor/editor.h"
#include "exchange/png_io.h"
#include "support/archive_builder.h"
#include "support/editor_fakes.h"
#include "support/hostile_roms.h"

using namespace quibor;
using namespace quibor::testing;
namespace fs = std::filesystem;

namespace {

constexpr long LIMIT_KIB = 100L * 1024L;
constexpr std::uint32_t ALL_ONES = 0xFFFFFFFF;

fs::path scratch;

std::string at(const std::string& name) {
  return (scratch / name).string();
}

std::string put(const std::string& name, const Bytes& bytes) {
  write_whole_file(at(name), bytes);
  return at(name);
}

// The editor with its fakes; every box and every escaping failure is printed.
struct Session {
  ScriptedDialogs dialogs;
  FakeView view;
  Editor editor{dialogs, view};

  void open(const Bytes& bytes) {
    dialogs.open_answers.push_back(put("in.spa", bytes));
    editor.open_file();
  }
  void run(const char* what, const std::function<void()>& command) {
    try {
      command();
    } catch (const std::exception& e) {
      std::printf("%s failed: %s\n", what, e.what());
    }
  }
  void print_boxes() {
    for (const auto& box : dialogs.boxes)
      std::printf("box \"%s\": %s\n", box.title.c_str(), box.text.c_str());
    dialogs.boxes.clear();
  }
};

RgbaImage solid(std::uint32_t w, std::uint32_t h) {
  RgbaImage img = RgbaImage::blank(w, h);
  for (std::size_t i = 0; i < img.pixels.size(); ++i)
    img.pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 90);
  return img;
}

// A real 8x8 PNG whose IHDR, checksum repaired, claims width x height.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = encode_png_rgba(solid(8, 8));
  for (std::size_t i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFF;
  for (std::size_t i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

Bytes small_archive() {
  return ArchiveBuilder()
      .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), words({0x1F, 0x3E0}))
      .build();
}

Bytes archive_of(std::uint32_t tex_param, Bytes texels, Bytes palette = {}) {
  return ArchiveBuilder().block(tex_param, std::move(texels), std::move(palette)).build();
}

void open_bytes(const Bytes& bytes) {
  Session s;
  s.open(bytes);
  s.print_boxes();
}

void import_both(const Bytes& archive, const Bytes& png) {
  Session s;
  s.open(archive);
  s.print_boxes();
  const std::string path = put("in.png", png);
  s.dialogs.open_answers.push_back(path);
  s.editor.import_png();
  s.dialogs.open_answers.push_back(path);
  s.editor.import_with_original_palette();
  s.print_boxes();
}

void huge_texture() {
  Session s;
  s.open(archive_of(make_tex_param(TextureFormat::direct, 262144, 262144), repeat(64, 0xFF)));
  s.print_boxes();
  s.dialogs.save_answers.push_back(at("out.png"));
  s.run("export_png", [&] { s.editor.export_png(); });
  s.dialogs.folder_answers.push_back(at("all"));
  s.run("export_all", [&] { s.editor.export_all(); });
}

void lengths_all_ones() {
  BlockLayout layout;
  layout.tex_param = make_tex_param(TextureFormat::pltt16, 8, 8);
  layout.texels = repeat(32, 0x10);
  layout.tex_len = layout.pal_len = layout.t44_len = ALL_ONES;
  const Bytes archive = ArchiveBuilder().block(layout).padding(40, 0x55).build();
  import_both(archive, encode_png_rgba(solid(8, 8)));
  Session s;
  s.open(archive);
  s.dialogs.save_answers.push_back(at("saved.spa"));
  s.editor.save();
}

void writes_to_dev_full() {
  Session s;
  s.open(small_archive());
  s.dialogs.boxes.clear();
  s.dialogs.save_answers.push_back("/dev/full");
  s.run("save", [&] { s.editor.save(); });
  s.dialogs.save_answers.push_back("/dev/full");
  s.run("export_png", [&] { s.editor.export_png(); });
  s.dialogs.folder_answers.push_back("/dev/full");
  s.run("export_all", [&] { s.editor.export_all(); });
}

void largest_accepted_texture() {
  const std::uint32_t side = MAX_IMAGE_SIDE;
  Session s;
  s.open(archive_of(make_tex_param(TextureFormat::pltt256, side, side), repeat(side * side, 1),
                    words({0x1F, 0x3E0})));
  s.print_boxes();
  s.dialogs.save_answers.push_back(at("out.png"));
  s.run("export_png", [&] { s.editor.export_png(); });
  s.print_boxes();
}

// A tiny archive claiming a DIRECT side x side texture, and a PNG of that size: the header
// lengths run past the small file, so the import grows the working copy to the texture's size.
void claimed_texture_import(std::uint32_t side, const Bytes& png) {
  BlockLayout layout;
  layout.tex_param = make_tex_param(TextureFormat::direct, side, side);
  layout.tex_len = static_cast<std::uint32_t>(2u * side * side);
  layout.pal_len = 32;
  import_both(ArchiveBuilder().block(layout).build(), png);
}

struct Case {
  std::string name;
  std::function<void()> run;
  bool limited = true;  // false for the reference cases: real content at the pixel limit
};

// A hostile ROM image read and listed from a file, as a command would.
void read_rom(const HostileRom& rom) {
  const std::string path = put("in.nds", rom.build());
  std::printf("%s\n", read_and_list(read_whole_file(path)).c_str());
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"baseline: a small archive", [] { open_bytes(small_archive()); }},
      {"archive of 0 bytes", [] { open_bytes({}); }},
      {"archive of 5 bytes", [] { open_bytes(repeat(5, 0x20)); }},
      {"archive of 11 bytes", [] { open_bytes(repeat(11, 0x20)); }},
      {"magic 27 bytes before the end",
       [] {
         Bytes b = ArchiveBuilder().count(1).padding(4).build();
         b.insert(b.end(), {0x20, 0x54, 0x50, 0x53});
         b.resize(b.size() + 23, 0);
         open_bytes(b);
       }},
      {"every length 0xFFFFFFFF, both imports, save", lengths_all_ones},
      {"262144 x 262144 texture, open and exports", huge_texture},
      {"PNG claiming 100000 x 100000",
       [] {
         import_both(small_archive(), png_claiming(100000, 100000));
         try {
           decode_png(png_claiming(100000, 100000));
         } catch (const std::exception& e) {
           std::printf("decode_png failed: %s\n", e.what());
         }
       }},
      {"PNG claiming 8192 x 8192 into a texture of that size",
       [] {
         import_both(
             archive_of(make_tex_param(TextureFormat::pltt256, 8192, 8192), repeat(64, 1), words({0x1F})),
             png_claiming(8192, 8192));
       }},
      {"truncated PNG",
       [] {
         const Bytes png = encode_png_rgba(solid(8, 8));
         import_both(small_archive(), Bytes(png.begin(), png.begin() + 40));
       }},
      {"PNG with a bad checksum",
       [] {
         Bytes png = encode_png_rgba(solid(8, 8));
         png[29] ^= 1;
         import_both(small_archive(), png);
       }},
      {"text file named .png",
       [] {
         import_both(small_archive(), Bytes{'h', 'i', '\n'});
       }},
      {"save and exports to /dev/full", writes_to_dev_full},
      {"tiny archive and PNG, both imports at the limit (2048 x 2048)",
       [] {
         const Bytes png = encode_png_rgba(solid(MAX_IMAGE_SIDE, MAX_IMAGE_SIDE));
         claimed_texture_import(MAX_IMAGE_SIDE, png);
       }},
      {"tiny archive and PNG, both imports past the limit (4096 x 4096)",
       [] {
         claimed_texture_import(4096, png_claiming(4096, 4096));  // a real one could not be made here
       }},
      {"reference: the largest accepted texture (2048 x 2048)", largest_accepted_texture, false},
  };
  static const std::vector<Case> with_roms = [] {
    std::vector<Case> out = all;
    for (const HostileRom& rom : hostile_roms()) out.push_back({rom.name, [&rom] { read_rom(rom); }});
    return out;
  }();
  return with_roms;
}

int run_one(const std::string& name) {
  scratch = fs::temp_directory_path() / ("quibor-memory-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  int status = 2;
  for (const auto& c : cases()) {
    if (name == c.name) {
      c.run();
      status = 0;
    }
  }
  fs::remove_all(scratch);
  if (status != 0) std::fprintf(stderr, "no case named \"%s\"\n", name.c_str());
  return status;
}

// Runs one case in a child process and gives its peak resident memory in KiB, or -1 when the
// child did not end normally.
long peak_kib_of(const std::string& name) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", "hostile_memory", name.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

int run_all() {
  int failures = 0;
  std::printf("%-60s %12s\n", "case", "peak RSS MiB");
  for (const auto& c : cases()) {
    std::printf("---- %s\n", c.name.c_str());
    const long kib = peak_kib_of(c.name);
    const bool ok = kib >= 0 && (kib <= LIMIT_KIB || !c.limited);
    if (kib < 0) {
      std::printf("%-60s %12s  FAILED: the case crashed\n", c.name.c_str(), "-");
    } else {
      const char* note = !c.limited ? "  (reference, not limited)" : ok ? "" : "  OVER THE LIMIT";
      std::printf("%-60s %12.1f%s\n", c.name.c_str(), static_cast<double>(kib) / 1024.0, note);
    }
    failures += ok ? 0 : 1;
  }
  std::printf("limit: %ld MiB per case\n", LIMIT_KIB / 1024);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto& c : cases()) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  if (argc == 2) return run_one(argv[1]);
  return run_all();
}
