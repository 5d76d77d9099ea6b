#pragma once
// Plain JavaScript values for the page: bytes as Uint8Array, boxes as {kind, title, text}.
#include <emscripten/val.h>

#include <string>

#include "archive/bytes.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/command_result.h"
#include "editor/dialogs.h"

namespace quibor::web {

using emscripten::val;

// A copy of a Uint8Array's bytes (one block copy, however large).
Bytes bytes_from_js(const val& array);
// A Uint8Array holding a copy of `bytes`.
val bytes_to_js(ByteView bytes);
// {width, height, rgba}.
val image_to_js(const RgbaImage& image);

// {kind: "information" | "warning" | "error", title, text}.
val message(MessageKind kind, const std::string& title, const std::string& text);
// [that box].
val one_message(MessageKind kind, const std::string& title, const std::string& text);
// The refusal's box as a list: empty for the refusals the window passes over in silence.
val refusal_messages(const Refused& refusal);
// Every element of `more` pushed onto `list`.
void append(val& list, const val& more);
// {key: value}.
val object(const char* key, const val& value);
inline val object(const char* key, const std::string& value) {
  return object(key, val(value));
}

}  // namespace quibor::web
