#pragma once
// Refusals as values, one convention from the codec up to the editor's commands: a function
// that may refuse returns Outcome<T>, and the editor turns a refusal into its message box. These
// are the refusals of a texture; the editor adds its own (editor/command_result.h).
#include <cassert>
#include <cstdint>
#include <utility>
#include <variant>

#include "archive/archive.h"

namespace quibor {

enum class RefusalKind {
  // The codec.
  compressed_4x4,   // COMP4x4 texture with compression data: the decoder cannot show it
  wrong_size,       // image not exactly width x height (the texture's size in the fields)
  no_texel_layout,  // the encoder has no layout for this format (NONE, COMP4x4)
  too_large,        // the texture's width x height is past MAX_IMAGE_PIXELS: never allocated
  // The import.
  no_palette,  // a paletted texture without a palette slot to take a new palette
};

struct Refusal {
  RefusalKind kind = RefusalKind::compressed_4x4;
  std::uint32_t width = 0;   // the texture's width, for wrong_size
  std::uint32_t height = 0;  // the texture's height, for wrong_size
  TextureFormat format = TextureFormat::none;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// A value, or the refusal (by default the codec's) that stands in its place.
template <class T, class R = Refusal>
class Outcome {
 public:
  Outcome(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  Outcome(R refusal) : v_(std::move(refusal)) {}  // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const R& refusal() const { return std::get<R>(v_); }

 private:
  std::variant<T, R> v_;
};

}  // namespace quibor
