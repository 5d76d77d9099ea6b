/*
 * Turns PNG bytes into pixels and pixels into PNG bytes by driving libpng over memory buffers. A
 * decode opens a ReadSession, reads the header, checks the size, sets the row transforms and then
 * reads the rows, and that order matters because each step relies on what libpng worked out in the
 * one before. An encode checks its image, fills a WriteHeader and hands it with the pixels to
 * write_png. The callbacks and the session share one LibpngState. A libpng error jumps back into a
 * small wrapper that returns false, and the C++ caller turns that into a Failure with the stored
 * message.
 */
#include "exchange/png_io.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/file_io.h"
#include "archive/precondition.h"

namespace quibor {
namespace {

// Ancillary chunks (text, ICC profiles) larger than this are dropped instead of allocated.
constexpr png_alloc_size_t PNG_CHUNK_MALLOC_MAX = 8u * 1024u * 1024u;
// Let libpng accept every legal size; our own pixel limit decides what is too large, with its
// own message.
constexpr png_uint_32 PNG_DIMENSION_LIMIT = 0x7fffffffu;
constexpr std::size_t PNG_SIGNATURE_SIZE = 8;
constexpr std::size_t RGBA_CHANNELS = 4;

// Everything libpng's callbacks touch is plain C data in here, so a longjmp out of libpng
// crosses no destructor. The C++ owner (ReadSession / WriteSession) frees it afterwards.
struct LibpngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Borrowed from the caller's file view, not copied, so the file bytes must outlive the session
  // that reads them.
  const png_byte* in_data = nullptr;
  std::size_t in_size = 0;
  std::size_t in_pos = 0;
  png_bytep out_data = nullptr;  // malloc'd, grown by on_write
  std::size_t out_size = 0;
  std::size_t out_capacity = 0;
  char message[256] = {};
};

// libpng requires that an error handler does not return. The text is copied into the state first,
// since it may live in a stack frame that the jump abandons; snprintf cuts it to 255 characters
// and a terminator. The jump lands in whichever wrapper below called setjmp last.
void on_error(png_structp png, png_const_charp msg) {
  auto* state = static_cast<LibpngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", msg);
  png_longjmp(png, 1);
}

// Warnings are dropped on purpose: without a handler here libpng would print them to stderr.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, std::size_t count) {
  auto* state = static_cast<LibpngState*>(png_get_io_ptr(png));
  // in_pos grows only after this check, so it stays at or below in_size and the subtraction cannot
  // wrap. png_error does not return, so a short file never reaches the memcpy.
  if (state->in_size - state->in_pos < count) png_error(png, "unexpected end of file");
  std::memcpy(out, state->in_data + state->in_pos, count);
  state->in_pos += count;
}

void on_write(png_structp png, png_bytep data, std::size_t count) {
  auto* state = static_cast<LibpngState*>(png_get_io_ptr(png));
  if (state->out_capacity - state->out_size < count) {
    // Capacity starts at 4096 and doubles until the new bytes fit, so a first write of 5000 bytes
    // allocates 8192. Doubling keeps the number of copies small over many little writes.
    std::size_t capacity = state->out_capacity ? state->out_capacity : 4096;
    while (capacity - state->out_size < count) capacity *= 2;
    void* grown = std::realloc(state->out_data, capacity);
    // A failed realloc leaves the old block allocated and out_data still pointing at it, so
    // write_png's Cleanup can free it after the jump.
    if (grown == nullptr) png_error(png, "out of memory");
    state->out_data = static_cast<png_bytep>(grown);
    state->out_capacity = capacity;
  }
  std::memcpy(state->out_data + state->out_size, data, count);
  state->out_size += count;
}

// Memory needs no flushing, but the function must exist: given a null pointer, libpng installs its
// default, which treats the io pointer as a FILE.
void on_flush(png_structp) {}

// The functions below hold the setjmp scopes: only plain data in their frames.

bool libpng_read_header(LibpngState* state) {
  // A jump target is valid only while the function that set it is still running, so each wrapper
  // sets its own before its first libpng work. The second return from setjmp means on_error has
  // run and filled the message.
  if (setjmp(png_jmpbuf(state->png))) return false;
  // Reads the chunks up to the first image data, so a PLTE or tRNS stored ahead of the pixels can
  // be queried once this returns.
  png_read_info(state->png, state->info);
  return true;
}

// Sets up the read transforms: paletted images keep one index byte per pixel, every other
// colour type becomes 8-bit RGBA by the PNG rules (no gamma).
bool libpng_prepare_rows(LibpngState* state, int color_type, int bit_depth, bool has_trns) {
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_structp png = state->png;
  // Packing here spreads 1, 2 or 4 bit indices to one byte each without scaling them. A row of 10
  // one-bit pixels is stored in 2 bytes and comes out as 10.
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    if (bit_depth < 8) png_set_packing(png);
  } else {
    // Expanding widens grey below 8 bits and turns a tRNS colour into an alpha channel. That is
    // why the opaque filler below is added only when there is neither an alpha channel nor a tRNS;
    // otherwise a pixel would get two alphas.
    png_set_expand(png);
    if (bit_depth == 16) png_set_scale_16(png);
    if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_trns) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  }
  // Interlace handling has to be asked for before the update, and the update must come last: it
  // recomputes the row size that row_bytes reports from the transforms set so far.
  png_set_interlace_handling(png);
  png_read_update_info(png, state->info);
  return true;
}

bool libpng_read_rows(LibpngState* state, png_bytepp rows) {
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_read_image(state->png, rows);
  // Reading on to the end of the file makes damage or truncation after the pixels fail the decode
  // too. The null info discards what the trailing chunks hold.
  png_read_end(state->png, nullptr);
  return true;
}

// What one write puts in the header and the palette chunks; plain data, for the setjmp scope.
struct WriteHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 8;
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  // Both tables are borrowed from the caller and must stay valid until write_png returns. A size
  // of 0 leaves the chunk out, and its pointer is then not looked at.
  const png_color* palette = nullptr;
  int palette_size = 0;
  const png_byte* trans = nullptr;
  int trans_size = 0;
};

bool libpng_write_image(LibpngState* state, const WriteHeader* h, png_bytepp rows) {
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_set_IHDR(state->png, state->info, h->width, h->height, h->bit_depth, h->color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (h->palette_size > 0) png_set_PLTE(state->png, state->info, h->palette, h->palette_size);
  if (h->trans_size > 0) png_set_tRNS(state->png, state->info, h->trans, h->trans_size, nullptr);
  // Writes the header and the chunks that go before the pixels, so the palette and transparency
  // must be set by now.
  png_write_info(state->png, state->info);
  // Rows of one index byte per pixel, packed by libpng below 8 bits.
  if (h->color_type == PNG_COLOR_TYPE_PALETTE && h->bit_depth < 8) png_set_packing(state->png);
  png_write_image(state->png, rows);
  png_write_end(state->png, nullptr);
  return true;
}

[[noreturn]] void throw_damaged(const LibpngState& state) {
  throw Failure(std::string("The PNG file is truncated or damaged: ") + state.message + ".");
}

// Owns the libpng read structures of one decode.
class ReadSession {
 public:
  explicit ReadSession(ByteView file) {
    // The length is tested first because png_sig_cmp reads 8 bytes from the pointer it is given.
    if (file.size() < PNG_SIGNATURE_SIZE || png_sig_cmp(file.data(), 0, PNG_SIGNATURE_SIZE) != 0) {
      throw Failure("The file is not a PNG image.");
    }
    state_.in_data = file.data();
    state_.in_size = file.size();
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, on_error, on_warning);
    if (state_.png == nullptr) throw std::bad_alloc();
    state_.info = png_create_info_struct(state_.png);
    if (state_.info == nullptr) {
      // The destructor does not run for an object whose constructor throws, so the read structure
      // is released by hand here.
      png_destroy_read_struct(&state_.png, nullptr, nullptr);
      throw std::bad_alloc();
    }
    png_set_read_fn(state_.png, &state_, on_read);
    png_set_user_limits(state_.png, PNG_DIMENSION_LIMIT, PNG_DIMENSION_LIMIT);
    png_set_chunk_malloc_max(state_.png, PNG_CHUNK_MALLOC_MAX);
  }
  // libpng holds the address of state_, and the destructor frees what it points to, so a copy
  // would share the structures and free them twice.
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;
  ~ReadSession() { png_destroy_read_struct(&state_.png, &state_.info, nullptr); }

  PngInfo read_header() {
    if (!libpng_read_header(&state_)) throw_damaged(state_);
    PngInfo out;
    out.width = png_get_image_width(state_.png, state_.info);
    out.height = png_get_image_height(state_.png, state_.info);
    out.color_type = png_get_color_type(state_.png, state_.info);
    out.bit_depth = png_get_bit_depth(state_.png, state_.info);
    return out;
  }

  // Meaningful only after read_header, since the answer comes from the chunks read there.
  bool has_trns() const { return png_get_valid(state_.png, state_.info, PNG_INFO_tRNS) != 0; }

  void prepare_rows(const PngInfo& header) {
    if (!libpng_prepare_rows(&state_, header.color_type, header.bit_depth, has_trns())) throw_damaged(state_);
  }

  // After prepare_rows this is the size of a transformed row, which is the number of bytes libpng
  // stores through each row pointer.
  std::size_t row_bytes() const { return png_get_rowbytes(state_.png, state_.info); }

  // Reads every row into `pixels`, row_size bytes per row.
  void read_rows(std::uint8_t* pixels, std::uint32_t height, std::size_t row_size) {
    // The vector belongs to this frame, while a libpng error jumps no further than
    // libpng_read_rows, so it is destroyed normally when throw_damaged throws.
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels + y * row_size;
    if (!libpng_read_rows(&state_, rows.data())) throw_damaged(state_);
  }

  // The palette as flat r, g, b and the alpha of each entry (255 past the tRNS entries).
  void palette(std::vector<std::uint8_t>& values, std::vector<std::uint8_t>& alphas) const {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(state_.png, state_.info, &entries, &count) == 0) count = 0;
    values.clear();
    for (int i = 0; i < count; ++i) {
      values.insert(values.end(), {entries[i].red, entries[i].green, entries[i].blue});
    }
    // Filled to 256 entries whatever the palette's length, so that any index byte can look up its
    // alpha.
    alphas.assign(256, 0xff);
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (png_get_tRNS(state_.png, state_.info, &trans, &trans_count, nullptr) != 0 && trans != nullptr) {
      for (int i = 0; i < trans_count && i < 256; ++i) alphas[static_cast<std::size_t>(i)] = trans[i];
    }
  }

 private:
  LibpngState state_;
};

// RGBA of a paletted image; an index past the palette's end reads as opaque black, as libpng
// does.
void expand_palette(SourceImage& img, const std::vector<std::uint8_t>& alphas) {
  const std::size_t entries = img.palette_values.size() / 3;
  std::uint8_t* out = img.rgba.pixels.data();
  for (std::uint8_t index : img.indices) {
    if (index < entries) {
      std::memcpy(out, img.palette_values.data() + index * 3u, 3);
    } else {
      out[0] = out[1] = out[2] = 0;
    }
    out[3] = alphas[index];
    out += RGBA_CHANNELS;
  }
}

}  // namespace

PngInfo read_png_info(ByteView file) {
  ReadSession session(file);
  return session.read_header();
}

namespace {
// Atomic, so decodes running on several threads are each counted.
std::atomic<std::uint64_t> decodes{0};
}  // namespace

std::uint64_t png_decode_count() {
  return decodes.load();
}

const SourceImage& PngFile::image() const {
  // The returned reference points into image_, so it is good for as long as this PngFile exists.
  if (!image_) image_ = decode_png(file_);
  return *image_;
}

SourceImage decode_png(ByteView file) {
  // Counted before anything can throw, so a decode that fails counts as well.
  ++decodes;
  ReadSession session(file);
  const PngInfo header = session.read_header();
  check_image_size(header.width, header.height);
  session.prepare_rows(header);

  SourceImage out;
  out.width = header.width;
  out.height = header.height;
  out.color_type = header.color_type;
  out.bit_depth = header.bit_depth;
  const std::size_t pixel_count = static_cast<std::size_t>(header.width) * header.height;
  const bool paletted = header.color_type == PNG_COLOR_PALETTE;
  // The buffers below are sized from this value: a row 5 pixels wide takes 5 bytes of indices or
  // 20 bytes of RGBA. If libpng's own row size differed, it would write past a row, so the two are
  // compared before any row is read.
  const std::size_t row_size = paletted ? header.width : header.width * RGBA_CHANNELS;
  if (session.row_bytes() != row_size)
    throw Failure("The PNG file uses a pixel layout this program cannot read.");

  out.rgba.width = header.width;
  out.rgba.height = header.height;
  out.rgba.pixels.resize(pixel_count * RGBA_CHANNELS);
  if (paletted) {
    std::vector<std::uint8_t> alphas;
    session.palette(out.palette_values, alphas);
    // The lookup table has 256 alphas, but the image keeps one for each palette entry the file
    // holds.
    out.palette_alphas.assign(alphas.begin(),
                              alphas.begin() + static_cast<std::ptrdiff_t>(out.palette_values.size() / 3));
    out.indices.resize(pixel_count);
    session.read_rows(out.indices.data(), header.height, row_size);
    expand_palette(out, alphas);
  } else {
    session.read_rows(out.rgba.pixels.data(), header.height, row_size);
  }
  return out;
}

namespace {

// Writes rows of `row_size` bytes from `pixels` under `header`; the PNG bytes.
Bytes write_png(const WriteHeader& header, const std::uint8_t* pixels, std::size_t row_size) {
  LibpngState state;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (state.png == nullptr) throw std::bad_alloc();
  state.info = png_create_info_struct(state.png);
  // Declared before the info check so that both the throws below and the normal return release
  // libpng's structures and the output buffer.
  struct Cleanup {
    LibpngState& s;
    ~Cleanup() {
      png_destroy_write_struct(&s.png, &s.info);
      std::free(s.out_data);
    }
  } cleanup{state};
  if (state.info == nullptr) throw std::bad_alloc();
  png_set_write_fn(state.png, &state, on_write, on_flush);

  std::vector<png_bytep> rows(header.height);
  // libpng does not write through the row pointers (packing works on its own row copy).
  auto* base = const_cast<std::uint8_t*>(pixels);
  for (std::uint32_t y = 0; y < header.height; ++y) rows[y] = base + y * row_size;
  if (!libpng_write_image(&state, &header, rows.data())) {
    throw Failure(std::string("The PNG image could not be written: ") + state.message + ".");
  }
  // The bytes are copied into the result before Cleanup frees out_data.
  return Bytes(state.out_data, state.out_data + state.out_size);
}

}  // namespace

Bytes encode_png_rgba(const RgbaImage& img) {
  if (img.width == 0 || img.height == 0) throw Failure("An empty image cannot be written as a PNG.");
  check_image_size(img.width, img.height);
  // write_png steps through the buffer by row size alone, so a shorter buffer would be read past
  // its end.
  if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * RGBA_CHANNELS) {
    throw PreconditionError("encode_png_rgba: pixel buffer does not match the image size");
  }
  // The header's defaults already say 8-bit RGBA without a palette, so only the size is set.
  WriteHeader header;
  header.width = img.width;
  header.height = img.height;
  return write_png(header, img.pixels.data(), static_cast<std::size_t>(img.width) * RGBA_CHANNELS);
}

Bytes encode_png_indexed(const IndexedImage& img) {
  if (img.width == 0 || img.height == 0) throw Failure("An empty image cannot be written as a PNG.");
  check_image_size(img.width, img.height);
  const int depth = img.bit_depth;
  // A depth of 2 allows up to 4 palette entries; a fifth could not be named by any index.
  if ((depth != 1 && depth != 2 && depth != 4 && depth != 8) || img.palette.empty() ||
      img.palette.size() > (std::size_t{1} << depth) ||
      img.indices.size() != static_cast<std::size_t>(img.width) * img.height) {
    throw PreconditionError("encode_png_indexed: palette or indices do not fit the image");
  }
  // Fitting the bit depth is not enough: with 3 entries at depth 2, index 3 has the bits but no
  // colour, and is refused.
  for (std::uint8_t index : img.indices) {
    if (index >= img.palette.size()) throw PreconditionError("encode_png_indexed: index past the palette");
  }
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  // PNG stores colour and alpha in separate chunks, and entries missing from the end of tRNS count
  // as opaque. Alphas 0, 255, 128, 255, 255 are therefore cut to 0, 255, 128; the 255 in the
  // middle has to stay to keep the positions.
  for (const auto& e : img.palette) {
    plte.push_back({e[0], e[1], e[2]});
    trns.push_back(e[3]);
  }
  while (!trns.empty() && trns.back() == 0xff) trns.pop_back();
  WriteHeader header;
  header.width = img.width;
  header.height = img.height;
  header.bit_depth = depth;
  header.color_type = PNG_COLOR_TYPE_PALETTE;
  header.palette = plte.data();
  header.palette_size = static_cast<int>(plte.size());
  header.trans = trns.data();
  header.trans_size = static_cast<int>(trns.size());
  // The rows passed on hold one byte per index at every depth; libpng_write_image has them packed.
  return write_png(header, img.indices.data(), img.width);
}

void write_png_file(const std::string& path, const RgbaImage& img, Sync sync) {
  // Encoding finishes before write_whole_file is called, so an image that is refused leaves the
  // file at this path untouched.
  write_whole_file(path, encode_png_rgba(img), sync);
}

}  // namespace quibor
