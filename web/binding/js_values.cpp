/*
 * Converts between C++ values and the JavaScript objects the page reads, copying bytes both ways
 * so that neither side keeps a pointer into the other's memory.
 */
#include "js_values.h"

#include <emscripten/val.h>

#include "editor/display.h"

namespace quibor::web {

Bytes bytes_from_js(const val& array) {
  Bytes bytes(array["length"].as<std::size_t>());
  // The view covers the new vector's own memory, and set() fills it in one copy. An empty vector
  // is skipped, as it has nothing to point at.
  if (!bytes.empty()) val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val bytes_to_js(ByteView bytes) {
  // Uint8Array's constructor copies the view. Returning the view itself would leave the page
  // looking at memory that C++ may free or that is detached when the heap grows.
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

val image_to_js(const RgbaImage& image) {
  val out = val::object();
  out.set("width", image.width);
  out.set("height", image.height);
  out.set("rgba", bytes_to_js(image.pixels));
  return out;
}

val message(MessageKind kind, const std::string& title, const std::string& text) {
  val box = val::object();
  box.set("kind", kind == MessageKind::information ? "information"
                  : kind == MessageKind::warning   ? "warning"
                                                   : "error");
  box.set("title", title);
  box.set("text", text);
  return box;
}

val one_message(MessageKind kind, const std::string& title, const std::string& text) {
  val list = val::array();
  list.call<void>("push", message(kind, title, text));
  return list;
}

val refusal_messages(const Refused& refusal) {
  val list = val::array();
  if (const auto box = refusal_message(refusal))
    list.call<void>("push", message(box->kind, box->title, box->text));
  return list;
}

void append(val& list, const val& more) {
  const auto n = more["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) list.call<void>("push", more[i]);
}

val object(const char* key, const val& value) {
  val out = val::object();
  out.set(key, value);
  return out;
}

}  // namespace quibor::web
