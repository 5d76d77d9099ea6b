// The texel decoder over every format: the parameter word, lengths and palette from the front
// of the input, the texel bytes from the rest. Sides stay at 8..256 texels so each run is
// quick, apart from an occasional word naming a texture past the pixel limit, which must be
// refused before anything is allocated.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "archive/archive.h"
#include "codec/decode_kernels.h"
#include "codec/image.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "fuzz_support.h"

using namespace quibor;
using quibor::fuzz::FuzzInput;

namespace {

constexpr std::uint8_t HUGE_MARK = 0xF0;
constexpr std::uint32_t MAX_PALETTE_BYTES = 1024;

std::uint32_t make_param(std::uint8_t format_byte, std::uint32_t wexp, std::uint32_t hexp) {
  const std::uint32_t flag = (format_byte & 8) != 0 ? COLOR0_TRANSPARENT_MASK : 0;
  return (format_byte & 7u) | (wexp << 4) | (hexp << 8) | flag;
}

bool all_zero(const RgbaImage& img, std::size_t from_pixel) {
  for (std::size_t i = 4 * from_pixel; i < img.pixels.size(); ++i) {
    if (img.pixels[i] != 0) return false;
  }
  return true;
}

// How many pixels the texel bytes reach, by format.
std::size_t pixels_reached(TextureFormat format, std::size_t tex_bytes, std::size_t pixels) {
  std::size_t n = pixels;
  switch (format) {
    case TextureFormat::pltt4:
      n = 4 * tex_bytes;
      break;
    case TextureFormat::pltt16:
      n = 2 * tex_bytes;
      break;
    case TextureFormat::direct:
      n = tex_bytes / 2;
      break;
    case TextureFormat::none:
    case TextureFormat::comp4x4:
      n = 0;
      break;
    default:
      n = tex_bytes;
      break;
  }
  return n < pixels ? n : pixels;
}

void check_huge(std::uint32_t tex_param, const Bytes& pal, const Bytes& tex) {
  const auto img = decode_to_image(tex, pal, tex_param, 0, static_cast<std::uint32_t>(pal.size()), 0);
  FUZZ_CHECK(!img.ok());
}

// DIRECT keeps every 15-bit colour and its alpha bit, so decode, encode, decode is stable.
void check_direct_round_trip(const RgbaImage& img, std::uint32_t tex_param) {
  const auto len = static_cast<std::uint32_t>(2 * img.pixels.size() / 4);
  const auto texels = encode_texels(img, tex_param, len, {});
  FUZZ_CHECK(texels.ok() && texels->size() == len);
  const auto again = decode_to_image(*texels, {}, tex_param, len, 0, 0);
  FUZZ_CHECK(again.ok() && *again == img);
}

// The colour tables the decoder builds, by its rules, from a palette of RGB555 words.
struct Tables {
  kernels::ColorTable index{};
  kernels::WordTable words{};
};

Tables tables_of(const Bytes& pal, bool color0_transparent) {
  Tables t;
  for (std::size_t k = 0; 2 * k + 1 < pal.size() && k < 256; ++k) {
    const RgbTriple c = rgb555_to_rgb(read_u16le(pal, 2 * k));
    const bool clear = k == 0 && color0_transparent;
    t.index[k] = kernels::pack_rgba(c.r, c.g, c.b, clear ? 0 : 255);
    t.words[k] = static_cast<std::uint16_t>(read_u16le(pal, 2 * k) | (clear ? 0 : 0x8000));
  }
  return t;
}

// A vector kernel set gives what the portable one gives, over every length, so the vector
// bodies and their scalar tails agree.
void check_kernels_agree(const kernels::DecodeKernels& fast, const Bytes& tex, const Bytes& pal,
                         bool color0_transparent) {
  const auto& plain = kernels::portable_decode_kernels();
  const Tables t = tables_of(pal, color0_transparent);
  const std::uint8_t* in = tex.data();
  const std::size_t n = tex.size();
  Bytes a(4 * (4 * n + 1)), b(4 * (4 * n + 1));
  const auto same = [&](std::size_t count) {
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(4 * count), b.begin());
  };
  fast.pltt256(in, a.data(), n, t.words);
  plain.pltt256(in, b.data(), n, t.words);
  FUZZ_CHECK(same(n));
  fast.a3i5(in, a.data(), n, t.index);
  plain.a3i5(in, b.data(), n, t.index);
  FUZZ_CHECK(same(n));
  fast.a5i3(in, a.data(), n, t.index);
  plain.a5i3(in, b.data(), n, t.index);
  FUZZ_CHECK(same(n));
  fast.pltt16(in, a.data(), 2 * n, t.index);
  plain.pltt16(in, b.data(), 2 * n, t.index);
  FUZZ_CHECK(same(2 * n));
  fast.pltt4(in, a.data(), 4 * n, t.index);
  plain.pltt4(in, b.data(), 4 * n, t.index);
  FUZZ_CHECK(same(4 * n));
  fast.direct(in, a.data(), n / 2);
  plain.direct(in, b.data(), n / 2);
  FUZZ_CHECK(same(n / 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t format_byte = in.byte();
  const std::uint8_t wbyte = in.byte(), hbyte = in.byte();
  const std::uint32_t pal_len = in.u16();
  const std::uint32_t t44_len = in.byte();
  const std::uint32_t tex_len = in.u16();
  const Bytes pal = in.take(in.u16() % (MAX_PALETTE_BYTES + 1));
  const Bytes tex = in.rest();

  if ((format_byte & HUGE_MARK) == HUGE_MARK) {
    const std::uint32_t wexp = wbyte & 15u, hexp = hbyte & 15u;
    if ((8ull << wexp) * (8ull << hexp) > MAX_IMAGE_PIXELS) {
      check_huge(make_param(format_byte, wexp, hexp), pal, tex);
      return 0;
    }
  }
  // Every vector set this build and processor can run.
  static const std::vector<kernels::NamedKernels> sets = kernels::decode_kernel_sets();
  for (std::size_t k = 1; k < sets.size(); ++k)
    check_kernels_agree(*sets[k].kernels, tex, pal, (format_byte & 8) != 0);
  const std::uint32_t tex_param = make_param(format_byte, wbyte % 6u, hbyte % 6u);
  const TexParam p = parse_tex_param(tex_param);
  const auto img = decode_to_image(tex, pal, tex_param, tex_len, pal_len, t44_len);
  if (p.format == TextureFormat::comp4x4 && t44_len > 0) {
    FUZZ_CHECK(!img.ok());
    return 0;
  }
  FUZZ_CHECK(img.ok());
  FUZZ_CHECK(img->width == p.width && img->height == p.height);
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  FUZZ_CHECK(img->pixels.size() == 4 * pixels);
  FUZZ_CHECK(all_zero(*img, pixels_reached(p.format, tex.size(), pixels)));

  if (p.format == TextureFormat::direct) {
    check_direct_round_trip(*img, tex_param);
  } else if (is_paletted(p.format)) {
    const auto texels = encode_texels(*img, tex_param, tex_len, pal);
    FUZZ_CHECK(texels.ok() && texels->size() == tex_len);
  }
  return 0;
}
