/*
 * Turns a fuzzer's raw bytes into structured values and PNG files. FuzzInput hands the input out
 * from front to back, and synth_png() spends it on the header, palette, optional chunks and pixel
 * rows, then compresses the rows and frames everything as chunks with correct CRCs. Since reads
 * are sequential, their order defines what each input means: moving one changes the image an
 * existing input produces. fix_png_crcs() works apart from this, on PNG bytes that already exist.
 */
#include "fuzz_support.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace quibor::fuzz {

// Past the end this yields 0 without advancing, so callers can go on reading with no length check.
std::uint8_t FuzzInput::byte() {
  return pos_ < size_ ? data_[pos_++] : 0;
}

std::uint16_t FuzzInput::u16() {
  // The low byte is read in its own statement because C++ does not fix which operand of | is
  // evaluated first.
  const std::uint16_t lo = byte();
  return static_cast<std::uint16_t>(lo | (byte() << 8));
}

std::uint32_t FuzzInput::u32() {
  const std::uint32_t lo = u16();
  return lo | (static_cast<std::uint32_t>(u16()) << 16);
}

// Returns fewer than n bytes when the input runs short; callers needing an exact size pad the
// result with zeros.
Bytes FuzzInput::take(std::size_t n) {
  const std::size_t k = n < remaining() ? n : remaining();
  Bytes out(data_ + pos_, data_ + pos_ + k);
  pos_ += k;
  return out;
}

Bytes FuzzInput::rest() {
  return take(remaining());
}

namespace {

constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::uint32_t MAX_SYNTH_SIDE = 64;

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t n) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t get_be32(const Bytes& in, std::size_t at) {
  return (static_cast<std::uint32_t>(in[at]) << 24) | (static_cast<std::uint32_t>(in[at + 1]) << 16) |
         (static_cast<std::uint32_t>(in[at + 2]) << 8) | in[at + 3];
}

// The length counts the body alone, while the CRC covers type and body, so `start` is taken after
// the length. It is an offset since the inserts may move the buffer.
void put_chunk(Bytes& out, const char* type, const Bytes& body) {
  put_be32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, crc32_of(out.data() + start, out.size() - start));
}

int channels_of(int color_type) {
  switch (color_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// A legal depth for the colour type most of the time, any small value now and then.
int pick_depth(FuzzInput& in, int color_type) {
  // Rows are indexed by colour type; 1 and 5 are no PNG types and stay empty. Shorter lists repeat
  // their depths to fill five places, so b % 5 suits each row in use.
  static const std::array<std::array<int, 5>, 7> legal = {
      {{1, 2, 4, 8, 16}, {}, {8, 16, 8, 16, 8}, {1, 2, 4, 8, 8}, {8, 16, 8, 16, 8}, {}, {8, 16, 8, 16, 8}}};
  const std::uint8_t b = in.byte();
  if (b >= 0xF0) return b & 0x1F;
  return legal[static_cast<std::size_t>(color_type)][b % 5];
}

// Rounds up to whole bytes, without the filter byte: 9 pixels at 1 bit take 2 bytes.
std::size_t row_bytes(std::uint32_t width, int bits_per_pixel) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits_per_pixel) + 7) / 8;
}

// The length of every row the header asks for, in file order (the seven passes when interlaced).
std::vector<std::size_t> row_lengths(std::uint32_t w, std::uint32_t h, int bpp, bool interlaced) {
  if (!interlaced) return std::vector<std::size_t>(h, row_bytes(w, bpp));
  static const std::uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<std::size_t> rows;
  for (const auto& p : adam7) {
    // Columns are x start, y start, x step and y step. A 5x5 image has (5 - 4 + 7) / 8 = 1 column
    // in the second pass; the test keeps w - p[0] from wrapping when the image ends before the
    // pass starts.
    const std::uint32_t pw = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0;
    const std::uint32_t ph = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
    // A pass without columns has no rows in the file, not even their filter bytes.
    if (pw == 0) continue;
    rows.insert(rows.end(), ph, row_bytes(pw, bpp));
  }
  return rows;
}

Bytes header_body(std::uint32_t w, std::uint32_t h, int depth, int color_type, bool interlaced) {
  Bytes body;
  put_be32(body, w);
  put_be32(body, h);
  body.push_back(static_cast<std::uint8_t>(depth));
  body.push_back(static_cast<std::uint8_t>(color_type));
  body.push_back(0);
  body.push_back(0);
  body.push_back(interlaced ? 1 : 0);
  return body;
}

// One of the five filter types, or the illegal 5 now and then.
std::uint8_t filter_type(std::uint8_t b) {
  return static_cast<std::uint8_t>(b == 0xFF ? 5 : b % 5);
}

Bytes compress_all(const Bytes& raw) {
  // compress2 takes the capacity in `size` and leaves the compressed length there, hence the later
  // resize.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace

void fix_png_crcs(Bytes& png) {
  std::size_t at = SIGNATURE_BYTES;
  // 12 is a chunk's length, type and CRC fields. An IHDR at 8 with 13 body bytes has its CRC at
  // 29, and the next chunk starts at 33.
  while (at + 12 <= png.size()) {
    const std::uint32_t len = get_be32(png, at);
    // Comparing with what is left cannot wrap, given the loop condition. A chunk that claims more
    // ends the pass, leaving the remaining bytes as they are.
    if (len > png.size() - at - 12) return;
    const std::uint32_t crc = crc32_of(png.data() + at + 4, 4 + static_cast<std::size_t>(len));
    for (int i = 0; i < 4; ++i)
      png[at + 8 + len + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + static_cast<std::size_t>(len);
  }
}

SynthPng synth_png(FuzzInput& in, std::optional<std::uint32_t> width, std::optional<std::uint32_t> height) {
  SynthPng out;
  const std::uint8_t mode = in.byte();
  out.plain_rgba8 = (mode & 7) == 1;
  out.plain_palette8 = (mode & 7) == 2;
  const bool plain = out.plain_rgba8 || out.plain_palette8;
  static const int color_types[5] = {0, 2, 3, 4, 6};
  int color_type = color_types[in.byte() % 5];
  int depth = pick_depth(in, color_type);
  // The plain modes override type and depth only after their bytes are read, so later fields keep
  // their place in the input.
  if (plain) {
    color_type = out.plain_rgba8 ? 6 : 3;
    depth = 8;
  }
  const bool interlaced = !plain && (mode & 8) != 0;
  const bool mixed_filters = !plain && (mode & 16) != 0;
  const bool split_idat = (mode & 32) != 0;
  const bool extra_chunk = (mode & 64) != 0;
  // A caller's size is used as it is and consumes no input byte; otherwise the side is 1 to 64.
  out.width = width ? *width : 1 + in.byte() % MAX_SYNTH_SIDE;
  out.height = height ? *height : 1 + in.byte() % MAX_SYNTH_SIDE;

  Bytes& file = out.file;
  file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(file, "IHDR", header_body(out.width, out.height, depth, color_type, interlaced));

  // A paletted image gets a palette of 1..256 entries; other types sometimes get one too
  // (legal for types 2 and 6 as a suggestion, and a test of libpng's refusal otherwise).
  const std::uint8_t pal_choice = in.byte();
  const bool with_palette = color_type == 3 ? pal_choice != 0xFF : (pal_choice & 0x80) != 0;
  std::size_t entries = 0;
  if (with_palette) {
    entries = 1 + static_cast<std::size_t>(in.byte());
    Bytes body = in.take(3 * entries);
    body.resize(3 * entries, 0);
    put_chunk(file, "PLTE", body);
  }
  const std::uint8_t trns_choice = in.byte();
  if ((trns_choice & 3) == 1) {
    // For a palette the upper bits give the count of alpha entries: 0x15 gives 5, while 0x81 gives
    // one for each palette entry. Grey takes one 16-bit sample and RGB three.
    std::size_t n = color_type == 3   ? trns_choice >> 2
                    : color_type == 0 ? 2
                    : color_type == 2 ? 6
                                      : trns_choice >> 5;
    if (color_type == 3 && (trns_choice & 0x80) != 0) n = entries;
    Bytes body = in.take(n);
    body.resize(n, 0);
    put_chunk(file, "tRNS", body);
  }
  if (extra_chunk) {
    // The letter case marks the chunk as ancillary, so a decoder that doesn't know it may skip it.
    char type[5] = {static_cast<char>('a' + in.byte() % 26), static_cast<char>('a' + in.byte() % 26),
                    static_cast<char>('A' + in.byte() % 26), static_cast<char>('a' + in.byte() % 26), 0};
    put_chunk(file, type, in.take(in.byte()));
  }

  const int bpp = channels_of(color_type) * (depth > 0 ? depth : 1);
  Bytes raw;
  for (const std::size_t stride : row_lengths(out.width, out.height, bpp, interlaced)) {
    raw.push_back(mixed_filters ? filter_type(in.byte()) : 0);
    Bytes row = in.take(stride);
    row.resize(stride, 0);
    // Plain images have filter 0 and no interlacing, so these rows are already the pixel values a
    // decoder should return: RGBA bytes or palette indices.
    if (plain) out.raw_pixels.insert(out.raw_pixels.end(), row.begin(), row.end());
    raw.insert(raw.end(), row.begin(), row.end());
  }
  const Bytes packed = compress_all(raw);
  // Consecutive IDAT chunks carry one zlib stream, so the cut may fall at any byte.
  const std::size_t half = split_idat ? packed.size() / 2 : packed.size();
  put_chunk(file, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(half)));
  if (half < packed.size())
    put_chunk(file, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(half), packed.end()));
  put_chunk(file, "IEND", {});
  return out;
}

}  // namespace quibor::fuzz
