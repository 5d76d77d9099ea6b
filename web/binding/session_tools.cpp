// The page's exports and its right-click menu: the window's palette tools over the Document.
#include <algorithm>
#include <exception>
#include <filesystem>

#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "editor/display.h"
#include "editor/report.h"
#include "editor/texts.h"
#include "exchange/palette_files.h"
#include "js_values.h"
#include "session.h"

namespace quibor::web {

namespace {

std::string str(std::string_view v) {
  return std::string(v);
}

// An exported folder, zip or palette title takes its name from here: "fire.spa" gives "fire", and
// an empty path falls back to "archive", so that export_all never works on a folder with an empty
// name.
std::string stem(const std::string& name) {
  const std::string s = std::filesystem::path(name).stem().string();
  return s.empty() ? "archive" : s;
}

// Moves a folder out of the file system into a JavaScript array of {name, bytes}, leaving neither
// the files nor the folder behind. The names are gathered before anything is removed, because a
// directory changed during iteration may or may not show the change. Throws when the folder is
// absent or a file cannot be read; export_all turns that into a box.
val read_folder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  // Directory iteration has no set order; sorting gives the page the same order each time.
  std::sort(names.begin(), names.end());
  val files = val::array();
  for (const auto& name : names) {
    val file = val::object();
    file.set("name", name);
    file.set("bytes", bytes_to_js(read_whole_file(folder + "/" + name)));
    files.call<void>("push", file);
    // Files go one by one, once their bytes are handed over, since this file system takes up the
    // module's own memory.
    std::filesystem::remove(folder + "/" + name);
  }
  // This removes only an empty folder, so it has to come after the loop.
  std::filesystem::remove(folder);
  return files;
}

// Guards the indexing into records() below: the number comes from the page and may be negative
// when nothing is selected, so the sign is tested before the cast to an unsigned type.
bool has_texture(const Document& doc, int texture) {
  return texture >= 0 && static_cast<std::size_t>(texture) < doc.records().size();
}

// A colour takes two bytes, so fewer than two bytes count as no palette. has_texture must come
// first, as it makes the indexing valid.
bool has_palette(const Document& doc, int texture) {
  return has_texture(doc, texture) && doc.records()[static_cast<std::size_t>(texture)].pal_data.size() >= 2;
}

// The box of a texture without a palette (or none selected): the window's.
val palette_refusal(const Document& doc, int texture) {
  // Both branches are wrapped in Refused because the two kinds of refusal are different types and
  // a conditional needs one.
  return refusal_messages(has_texture(doc, texture) ? Refused(Refusal{RefusalKind::no_palette})
                                                    : Refused(CommandRefusal::no_selection));
}

// Shared by recolor_preview and recolor, so that what the preview shows and what the command does
// start from the same options.
RecolorOptions recolor_options(double hue, double saturation, double lightness) {
  RecolorOptions options;
  options.hue_degrees = hue;
  options.saturation = saturation;
  options.lightness = lightness;
  return options;
}

}  // namespace

val Session::export_png(int texture, bool indexed) const {
  if (!has_texture(doc_, texture)) return object("messages", refusal_messages(CommandRefusal::no_selection));
  const auto idx = static_cast<std::size_t>(texture);
  const auto png = doc_.texture_png(idx, indexed ? PngKind::indexed : PngKind::rgba);
  if (!png) return object("messages", refusal_messages(png.refusal()));
  ExportResult exported;
  exported.texture = idx;
  exported.files_written = 1;
  // An indexed PNG was asked for but the document gave RGBA; noting the texture lets the message
  // report it.
  if (indexed && !png->indexed) exported.rgba_only.push_back(idx);
  val out = object("bytes", bytes_to_js(png->file));
  out.set("name", "texture_" + std::to_string(texture) + ".png");
  out.set("messages", box(exported_png_message(Front::window, exported, doc_.records())));
  return out;
}

val Session::export_all(bool indexed) const {
  if (doc_.records().empty()) return object("messages", val::array());
  const std::string folder = stem(doc_.path());
  const std::string zip = folder + ".zip";
  // Whatever an earlier run left under this name would be read back by read_folder and handed over
  // as part of this export.
  std::filesystem::remove_all(folder);
  ExportResult result = doc_.export_all(folder, Sync::later, indexed ? PngKind::indexed : PngKind::rgba);
  val messages = val::array();
  // The two lists run in parallel: notice i belongs to skipped texture i. Stopping at the shorter
  // one keeps both indexes valid.
  for (std::size_t i = 0; i < result.notices.size() && i < result.skipped.size(); ++i) {
    if (auto box = refusal_message(result.notices[i])) {
      messages.call<void>(
          "push", message(box->kind, box->title, texture_label(result.skipped[i]) + ": " + box->text));
    }
  }
  val out = val::object();
  try {
    out.set("files", read_folder(folder));
  } catch (const std::exception& e) {
    // read_folder may have stopped halfway, so the rest of the folder is dropped here; the page
    // then gets messages without files.
    std::filesystem::remove_all(folder);
    append(messages, box(export_failed_message(Front::window, ExportResult::fail(e.what()))));
    out.set("messages", messages);
    return out;
  }
  // The page offers the folder as one zip file.
  result.path = zip;
  const Message box = result.ok() ? exported_all_message(Front::window, result)
                                  : export_failed_message(Front::window, result);
  messages.call<void>("push", message(box.kind, box.title, box.text));
  // A failed result still hands over the files that were read, but without a zip name.
  if (result.ok()) out.set("name", zip);
  out.set("messages", messages);
  return out;
}

val Session::export_palette(int texture, const std::string& format_name) const {
  if (!has_palette(doc_, texture)) return object("messages", palette_refusal(doc_, texture));
  const auto idx = static_cast<std::size_t>(texture);
  // A format name that is not known is written as hex.
  const PaletteFileFormat format = palette_file_format_named(format_name).value_or(PaletteFileFormat::hex);
  const PaletteRgb colors = parse_palette_rgb(doc_.records()[idx].pal_data);
  const std::string title = stem(doc_.path()) + " texture " + std::to_string(idx);
  // Texture 3 with "gpl" gives texture_3.gpl; with an empty format name it gives texture_3.hex.
  const std::string name =
      "texture_" + std::to_string(idx) + "." + (format_name.empty() ? "hex" : format_name);
  try {
    val out = object("bytes", bytes_to_js(write_palette_file(colors, format, title)));
    out.set("name", name);
    const Message box = palette_written_message(Front::window, colors.size(), idx, name);
    out.set("messages", one_message(box.kind, box.title, box.text));
    return out;
  } catch (const std::exception& e) {
    return object("messages", box(export_failed_message(Front::window, ExportResult::fail(e.what()))));
  }
}

val Session::load_palette(int texture, const val& bytes, const std::string& name) {
  if (!has_palette(doc_, texture))
    return changed(CommandResult::refuse({RefusalKind::no_palette}), palette_refusal(doc_, texture));
  const auto idx = static_cast<std::size_t>(texture);
  // Gives the same reason twice: as the failed command's result and as the box the page shows.
  const auto fail = [&](const std::string& why) {
    return changed(CommandResult::fail(why), one_message(MessageKind::error, str(texts::ERROR), why));
  };
  PaletteRgb colors;
  try {
    colors = read_palette_file(bytes_from_js(bytes));
  } catch (const std::exception& e) {
    return fail(name + ": " + e.what());
  }
  // Two bytes a slot: 32 bytes of palette hold 16 colours, so a file of 17 is turned down before
  // the document is touched, while one of 16 or fewer goes on to set_palette.
  const std::size_t slots = doc_.records()[idx].pal_data.size() / 2;
  if (colors.size() > slots)
    return fail(too_many_colours_message(Front::window, name, colors.size(), idx, slots).text);
  const PaletteResult result = doc_.set_palette(idx, colors);
  if (!result.ok()) return changed(summary(result), val::array());
  const Message box = palette_set_message(Front::window, result, name);
  return changed(summary(result), one_message(box.kind, box.title, box.text));
}

// rows and donors are filled in step, so a chosen row n stands for texture donors[n], which is
// what copy_palette takes as `from`. With textures 0 to 3, where 1 has no palette, asking for
// texture 2 gives donors 0 and 3: the second row is texture 3, not 1.
val Session::copy_palette_choices(int texture) const {
  if (!has_palette(doc_, texture)) return object("messages", palette_refusal(doc_, texture));
  const auto& records = doc_.records();
  val rows = val::array();
  val donors = val::array();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (static_cast<int>(i) == texture || records[i].pal_data.size() < 2) continue;
    donors.call<void>("push", i);
    rows.call<void>("push", summary_line(records[i]));
  }
  if (donors["length"].as<unsigned>() == 0) {
    return object("messages",
                  one_message(MessageKind::warning, str(texts::ATTENTION), str(texts::NO_OTHER_PALETTE)));
  }
  val out = object("rows", rows);
  out.set("donors", donors);
  out.set("title", str(texts::COPY_PALETTE_TITLE));
  out.set("label", texts::fill(texts::COPY_PALETTE_LABEL, {std::to_string(texture)}));
  return out;
}

val Session::copy_palette(int texture, int from) {
  if (!has_palette(doc_, texture) || !has_palette(doc_, from)) {
    return changed(CommandResult::refuse(CommandRefusal::no_such_slot), val::array());
  }
  const auto idx = static_cast<std::size_t>(texture);
  const auto donor = static_cast<std::size_t>(from);
  const PaletteResult result = doc_.copy_palette(idx, donor);
  if (!result.ok()) return changed(summary(result), val::array());
  const Message box = palette_copied_message(Front::window, result, donor);
  return changed(summary(result), one_message(box.kind, box.title, box.text));
}

// Leaves the document as it is: the recoloured palette is a separate value that the decoder is
// given in place of the texture's own. Where no image comes out, the message list is empty, so a
// preview raises no box.
val Session::recolor_preview(int texture, double hue, double saturation, double lightness) const {
  if (!has_texture(doc_, texture)) return object("messages", val::array());
  const auto idx = static_cast<std::size_t>(texture);
  const Bytes pal = doc_.recolored_palette(idx, recolor_options(hue, saturation, lightness));
  const auto image = doc_.decode(idx, pal);
  if (!image) return object("messages", val::array());
  val out = image_to_js(*image);
  val swatches = val::array();
  for (const Swatch& s : palette_swatches(pal)) {
    val sw = val::object();
    sw.set("text", s.text);
    sw.set("word", s.word);
    swatches.call<void>("push", sw);
  }
  out.set("swatches", swatches);
  return out;
}

val Session::recolor(int texture, bool all, double hue, double saturation, double lightness) {
  if (!has_palette(doc_, texture))
    return changed(CommandResult::refuse({RefusalKind::no_palette}), palette_refusal(doc_, texture));
  // An empty list stands for all textures; otherwise the list holds just the one, such as {3}. The
  // palette check above applies to the selected texture in both cases.
  const std::vector<std::size_t> textures =
      all ? std::vector<std::size_t>{} : std::vector<std::size_t>{static_cast<std::size_t>(texture)};
  return changed(summary(doc_.recolor(textures, recolor_options(hue, saturation, lightness))), val::array());
}

}  // namespace quibor::web
