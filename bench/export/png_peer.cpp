// The peer of export-all: plain libpng writing the same images, at libpng's default zlib level as
// our writer uses. Reads every PNG under IN (not timed), then writes each into OUT and prints the
// seconds the writes took and how many came out byte for byte as the PNG read.
//   png_peer IN OUT
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// `rgba` is what gets written, 4 bytes a pixel with no row padding; `original` is kept only for
// the comparison at the end of main.
struct Image {
  std::vector<unsigned char> original;  // the file as read
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> rgba;
};

// A file that cannot be opened leaves `original` empty, and libpng refuses an empty buffer, so
// that case returns false too.
bool read_image(const fs::path& path, Image& img) {
  std::ifstream in(path, std::ios::binary);
  img.original.assign(std::istreambuf_iterator<char>(in), {});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, img.original.data(), img.original.size())) return false;
  // Must be set before PNG_IMAGE_SIZE, which depends on it: a 2x3 image needs 2 * 3 * 4 = 24
  // bytes. Palette and grey images are expanded to RGBA here as well.
  image.format = PNG_FORMAT_RGBA;
  img.width = image.width;
  img.height = image.height;
  img.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr) != 0;
}

bool write_image(const fs::path& path, Image& img) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure in the calls below by jumping back here,
  // where both the structs and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(img.height);
  // The rows point into `rgba` without copying; at width 8, row 2 starts at byte 2 * 8 * 4 = 64.
  for (png_uint_32 y = 0; y < img.height; ++y) rows[y] = img.rgba.data() + std::size_t{y} * img.width * 4;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_peer IN OUT\n");
    return 2;
  }
  std::vector<Image> images;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
    Image img;
    if (!read_image(entry.path(), img)) {
      std::fprintf(stderr, "png_peer: cannot read %s\n", entry.path().c_str());
      return 1;
    }
    images.push_back(std::move(img));
  }
  fs::create_directories(argv[2]);
  // Every image is already decoded in memory, so the clock covers compression, file creation and
  // closing.
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Naming by index keeps equal names from different subfolders apart and lets the comparison
    // loop find each image's output.
    if (!write_image(fs::path(argv[2]) / (std::to_string(i) + ".png"), images[i])) {
      std::fprintf(stderr, "png_peer: cannot write image %zu\n", i);
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::size_t same = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::ifstream in(fs::path(argv[2]) / (std::to_string(i) + ".png"), std::ios::binary);
    const std::vector<unsigned char> written(std::istreambuf_iterator<char>(in), {});
    if (written == images[i].original) ++same;
  }
  std::printf("%.4f %zu %zu\n", seconds, images.size(), same);
  return 0;
}
