// The window's commands of the loop with an outside image editor.
#include <algorithm>

#include "editor/editor.h"
#include "editor/texts.h"

namespace quibor {

CommandResult Editor::edit_in_image_editor(const std::string& work_root, std::string& path) {
  const auto idx = selected_texture();
  if (!idx) return CommandResult::refuse(idx.refusal());
  // Made on first use and then kept, so `work_root` counts only in the first call; a different
  // folder passed later has no effect.
  if (!edits_) edits_ = std::make_unique<EditLoop>(work_root);
  const ExportResult result = edits_->start(doc_, *idx, path);
  if (result.status == CommandStatus::refused) return refused(*result.refusal);
  if (!result.ok()) show(export_failed_message(Front::window, result));
  return summary(result);
}

std::vector<std::string> Editor::poll_edits() {
  std::vector<std::string> lines;
  if (!edits_) return lines;
  bool shown_changed = false;
  const auto row = view_.selected_row();
  for (const EditUpdate& update : edits_->poll(doc_)) {
    lines.push_back(update.status);
    // Only notes that the texture on show changed. The redraw waits until the loop is done, so
    // several updates to it cost one decode.
    if (update.result.archive_changed() && row && *row == update.texture) shown_changed = true;
  }
  if (shown_changed) update_preview();
  return lines;
}

}  // namespace quibor
