#pragma once
// Refusals as values, one convention from the codec up to the editor's commands: a function
// that may refuse returns Outcome<T>, and the editor turns a refusal into its message box.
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
  // The editor's commands.
  no_archive,    // nothing to save: no archive is open
  no_textures,   // the open archive holds no texture
  no_selection,  // no texture is selected
  stale_swatch,  // a swatch of an archive no longer open, or past its palette's last slot
  no_step,       // nothing to undo or to redo
};

struct Refusal {
  RefusalKind kind = RefusalKind::compressed_4x4;
  std::uint32_t width = 0;   // the texture's width, for wrong_size
  std::uint32_t height = 0;  // the texture's height, for wrong_size
  TextureFormat format = TextureFormat::none;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// A value, or the refusal that stands in its place.
template <class T>
class Outcome {
 public:
  Outcome(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  Outcome(Refusal refusal) : v_(refusal) {}   // NOLINT
  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Refusal& refusal() const { return std::get<Refusal>(v_); }

 private:
  std::variant<T, Refusal> v_;
};

}  // namespace quibor
