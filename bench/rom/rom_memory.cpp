// Peak memory of an edit of a ROM image from the command line's point of view: read the whole
// image, read its file system, list its particle archives, change one member in place and write
// the whole image out. The target is a peak under twice the image's size.
//   rom_memory [MiB, default 256]      makes the image in one child process, edits it in another
//                                      and prints the figures; exits 1 when the target is missed
//   rom_memory --make PATH MiB [N]     writes the synthetic image to PATH (N loose archives)
//   rom_memory --edit PATH OUT         the measured edit
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "archive/rom_image.h"
#include "synthetic_game.h"

using namespace quibor;

namespace {

int make(const std::string& path, std::size_t mib, std::size_t loose) {
  write_whole_file(path, bench::synthetic_game(mib << 20, loose));
  return 0;
}

int edit(const std::string& path, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  Bytes image = read_whole_file(path);
  const RomImage rom = read_rom_image(image);
  const std::size_t archives = list_rom_archives(image, rom).size();
  const RomArchive where = find_rom_archive(image, rom, "a/0/2/9#12");
  const ByteView old_bytes = rom_archive_bytes(image, rom, where);
  Bytes changed(old_bytes.begin(), old_bytes.end());
  changed[100] ^= 1;
  write_rom_archive(image, rom, where, changed);
  write_whole_file(out, image);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu particle archives listed, a/0/2/9#12 changed and the image written in %.2f s\n", archives,
              seconds);
  return 0;
}

// Runs this program with `args` in a child process; its peak resident memory in KiB, or -1.
long run_child(const std::vector<std::string>& args) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>("rom_memory")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

int measure(std::size_t mib) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("quibor-rom-memory-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string image = (dir / "game.nds").string();
  const std::string out = (dir / "edited.nds").string();
  int status = 1;
  if (run_child({"--make", image, std::to_string(mib)}) < 0) {
    std::printf("making the image failed\n");
  } else {
    const long kib = run_child({"--edit", image, out});
    const double image_mib = static_cast<double>(std::filesystem::file_size(image)) / (1 << 20);
    if (kib < 0) {
      std::printf("the edit failed\n");
    } else {
      const double ratio = static_cast<double>(kib) / 1024.0 / image_mib;
      std::printf("image %.1f MiB, peak RSS %.1f MiB, ratio %.2f (target under 2)\n", image_mib,
                  static_cast<double>(kib) / 1024.0, ratio);
      status = ratio < 2.0 ? 0 : 1;
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make") == 0)
      return make(argv[2], std::stoul(argv[3]), argc == 5 ? std::stoul(argv[4]) : bench::LOOSE_ARCHIVES);
    if (argc == 4 && std::strcmp(argv[1], "--edit") == 0) return edit(argv[2], argv[3]);
    return measure(argc == 2 ? std::stoul(argv[1]) : 256);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
