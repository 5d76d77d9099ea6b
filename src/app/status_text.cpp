/*
 * Composes the two status bar strings from the document's state and a command's result.
 * location_status appends the texture count and the unsaved mark to the place; change_status first
 * sorts out results with nothing to tell, then joins the textures, the step's name and, for a new
 * change, the slot count.
 */
#include "app/status_text.h"

#include <algorithm>

#include "archive/text_format.h"
#include "editor/notes.h"

namespace quibor {

namespace {

constexpr std::string_view DASH = " \u2014 ";
// More textures than this are counted, not listed.
constexpr std::size_t LISTED_TEXTURES = 4;

// {3} gives "Texture 3", {0, 2} gives "Textures 0, 2", and five or more give only their number.
std::string textures_label(const std::vector<std::size_t>& textures) {
  if (textures.size() == 1) return "Texture " + std::to_string(textures.front());
  if (textures.size() > LISTED_TEXTURES) return counted(textures.size(), "texture");
  std::string text = "Textures ";
  for (std::size_t i = 0; i < textures.size(); ++i) text += (i ? ", " : "") + std::to_string(textures[i]);
  return text;
}

}  // namespace

std::string location_status(const Document& doc) {
  if (!doc.is_open()) return {};
  std::string text = location_text(doc) + std::string(DASH) + counted(doc.records().size(), "texture");
  if (doc.unsaved()) text += std::string(DASH) + "unsaved";
  return text;
}

std::string change_status(const Document& doc, const CommandResult& result, StepKind kind) {
  if (!result.ok()) return {};
  // This has to come before the archive_changed test, which would return an empty text for an
  // import that wrote nothing.
  if (result.image_unchanged && result.texture)
    return "Texture " + std::to_string(*result.texture) + ": unchanged";
  if (!result.archive_changed) return {};
  std::string text = textures_label(result.textures_changed) + ": ";
  switch (kind) {
    case StepKind::change:
      text += doc.undo_name();
      break;
    case StepKind::undo:
      text += result.step + " undone";
      break;
    case StepKind::redo:
      text += result.step + " redone";
      break;
  }
  const std::size_t slots = result.slots_changed;
  // Undo and redo leave the slot count out, even when the result carries one.
  if (kind == StepKind::change && slots > 0) text += ", " + counted(slots, "slot");
  return text;
}

}  // namespace quibor
