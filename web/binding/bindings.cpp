// The module's JavaScript face: the Session class and the build's facts.
#include <emscripten/bind.h>

#include <string>

#include "editor/texts.h"
#include "session.h"

namespace {

using emscripten::val;
using quibor::web::Session;

// QUIBOR_VERSION is a macro, so the answer is fixed when the module is built.
std::string version() {
  return QUIBOR_VERSION;
}

// The window's words for what the page offers in its own pickers and boxes: {allSupported, png,
// indexedPng, error, paletteFormats: [[name, label]]}, names as the command line's --format.
val labels() {
  namespace texts = quibor::texts;
  // Each text passes through std::string, because a string_view need not end in a zero; the val
  // then holds a JavaScript string of its own.
  const auto str = [](std::string_view v) { return val(std::string(v)); };
  val out = val::object();
  out.set("allSupported", str(texts::ALL_SUPPORTED_LABEL));
  out.set("png", str(texts::PNG_FILTER_LABEL));
  out.set("indexedPng", str(texts::INDEXED_PNG_FILTER_LABEL));
  out.set("error", str(texts::ERROR));
  val formats = val::array();
  // The order here is the order in which the page receives the pairs.
  const std::pair<const char*, std::string_view> kinds[] = {{"hex", texts::HEX_PALETTE_LABEL},
                                                            {"gpl", texts::GPL_PALETTE_LABEL},
                                                            {"pal", texts::PAL_PALETTE_LABEL},
                                                            {"act", texts::ACT_PALETTE_LABEL}};
  for (const auto& [name, label] : kinds) {
    // A fresh array for each pair: push stores a reference, so one array reused here would leave
    // formats holding the same object four times.
    val kind = val::array();
    kind.call<void>("push", val(name));
    kind.call<void>("push", str(label));
    formats.call<void>("push", kind);
  }
  out.set("paletteFormats", formats);
  return out;
}

}  // namespace

// Registered while the module starts up. The quoted names are what the page calls: renaming a C++
// method leaves them alone, while changing a string breaks its callers.
EMSCRIPTEN_BINDINGS(quibor) {
  emscripten::function("version", &version);
  emscripten::function("labels", &labels);
  // The page makes a Session with new and has to call delete() on it, since garbage collection
  // can't be relied on to run the C++ destructor. A file comes in whole by readFile, or by calling
  // reserve, filling the view it returns and then calling readReserved.
  emscripten::class_<Session>("Session")
      .constructor<>()
      .function("readFile", &Session::read_file)
      .function("reserve", &Session::reserve)
      .function("readReserved", &Session::read_reserved)
      .function("choose", &Session::choose)
      .function("listBegin", &Session::list_begin)
      .function("listView", &Session::list_view)
      .function("listNext", &Session::list_next)
      .function("missing", &Session::missing)
      .function("reserveRest", &Session::reserve_rest)
      .function("chooseReserved", &Session::choose_reserved)
      .function("state", &Session::state)
      .function("discardQuestion", &Session::discard_question)
      .function("importQuestion", &Session::import_question)
      .function("decode", &Session::decode)
      .function("swatches", &Session::swatches)
      .function("setSlotColor", &Session::set_slot_color)
      .function("importPng", &Session::import_png)
      .function("exportPng", &Session::export_png)
      .function("exportAll", &Session::export_all)
      .function("exportPalette", &Session::export_palette)
      .function("loadPalette", &Session::load_palette)
      .function("copyPaletteChoices", &Session::copy_palette_choices)
      .function("copyPalette", &Session::copy_palette)
      .function("recolorPreview", &Session::recolor_preview)
      .function("recolor", &Session::recolor)
      .function("undo", &Session::undo)
      .function("redo", &Session::redo)
      .function("savedBytes", &Session::saved_bytes)
      .function("saved", &Session::saved)
      .function("writeFailed", &Session::write_failed);
}
