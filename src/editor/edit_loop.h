#pragma once
// The window's loop with an outside image editor: a texture goes out as a PNG into a work
// folder, and each save of that file comes back in as an import, one undo step each, telling
// the status bar rather than a box, so the drawing is never interrupted.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "archive/folder_watch.h"
#include "editor/document.h"
#include "editor/results.h"

namespace quibor {

inline constexpr std::string_view STEP_EDIT_IN_IMAGE_EDITOR = "Edit in image editor";

// The folder under `work_root` that holds the files of the open archive: its file name with
// every character but letters, digits, '_' and '-' as '-', and the NARC member or ROM operand
// after it ("fire-spa", "effects-narc-12", "game-nds-data-effect-fire-spa").
std::string edit_folder_name(const Source& source);

// The program and arguments of an editor's command line `line` ("gimp %f", "aseprite '%f'")
// for the file `file`: words split at blanks, quotes and backslashes read as a shell reads them,
// but no shell runs it, so nothing in a file name can change the command. Each "%f" becomes the
// file inside its word; with none, the file is one more word. Empty for a line of no words or one
// whose quote is left open.
std::vector<std::string> editor_command(std::string_view line, const std::string& file);

// One texture's file coming back.
struct EditUpdate {
  std::size_t texture = 0;
  ImportResult result;  // the import's: done (archive_changed or image_unchanged), refused, failed
  std::string status;   // "Texture 3 updated from texture_03.png (exact)"
};

class EditLoop {
 public:
  // Work files go under `work_root` (made when first needed).
  explicit EditLoop(std::string work_root) : root_(std::move(work_root)) {}

  // Writes texture `texture` (indexed where it has a palette) to
  // work_root/edit_folder_name/texture_NN.png and watches it. Done with the file in `path`;
  // refused as the decoder refuses; failed with the writer's sentence. Starting a texture again
  // writes its file afresh. Watches of an archive opened before are dropped first.
  // Precondition: doc is open and texture < records().size().
  ExportResult start(const Document& doc, std::size_t texture, std::string& path);

  // Imports each watched file saved whole since the last call, as Import PNG with a new palette
  // does, each as one undo step "Edit in image editor". A save with the bytes last written or
  // imported is none. When another archive has been opened since, the watches end, nothing.
  std::vector<EditUpdate> poll(Document& doc);

  std::size_t watched() const { return files_.size(); }

 private:
  struct Watched {
    std::size_t texture = 0;
    std::string path;
    Bytes last;  // the bytes last written or imported
  };
  void drop_if_stale(const Document& doc);

  std::string root_;
  std::uint64_t generation_ = 0;
  std::vector<Watched> files_;
  std::map<std::string, std::unique_ptr<FolderWatch>> folders_;
};

}  // namespace quibor
