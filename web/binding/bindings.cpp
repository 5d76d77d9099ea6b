// The module's JavaScript face: the Session class and the build's facts.
#include <emscripten/bind.h>

#include "session.h"

namespace {

using quibor::web::Session;

std::string version() {
  return QUIBOR_VERSION;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quibor) {
  emscripten::function("version", &version);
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
