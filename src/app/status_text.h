#pragma once
// The texts of the window's status bar, without Qt: where the open archive lies, and what the
// last change did.
#include <string>

#include "editor/command_result.h"
#include "editor/document.h"

namespace quibor {

// How a change came about: a command, an undo or a redo.
enum class StepKind { change, undo, redo };

// "big.nds#a/1/8/8#2 — 4 textures", with " — unsaved" while changes are not saved; "" when no
// archive is open.
std::string location_status(const Document& doc);

// After a command: "Texture 3: Recolour, 12 slots", "Textures 0, 2: Colour edit undone",
// "Texture 1: unchanged" for an import that wrote nothing; "" when the command changed nothing.
// The step's name is the document's last step (undo_name) after a change, the step undone or
// redone otherwise.
std::string change_status(const Document& doc, const CommandResult& result, StepKind kind);

}  // namespace quibor
