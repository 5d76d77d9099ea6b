#pragma once
// How the editor's commands reach the user. The Qt shell and the tests each implement it; every
// method is modal and returns once the user has answered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/image.h"
#include "editor/report.h"
#include "exchange/recolor.h"

namespace quibor {

struct FileFilter {
  std::string label;                  // "SPA files"
  std::vector<std::string> patterns;  // "*.spa", "*.bin"
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct OpenFileRequest {
  std::string title;  // empty: the toolkit's own
  std::vector<FileFilter> filters;
  friend bool operator==(const OpenFileRequest&, const OpenFileRequest&) = default;
};

struct SaveFileRequest {
  std::string title;  // empty: the toolkit's own
  std::vector<FileFilter> filters;
  std::string default_extension;  // ".spa", added when the name typed has none
  std::string initial_name;       // "edited.spa"
  friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

// The chooser that File > Open shows for a NARC: one row per particle archive it holds.
struct MemberChoiceRequest {
  std::string title;                   // "Select a particle archive"
  std::string label;                   // the NARC's file name
  std::vector<std::string> rows;       // "Member 0031     16844 bytes    12 textures"
  std::optional<std::size_t> current;  // the row of the member open now, if it is one of these
  friend bool operator==(const MemberChoiceRequest&, const MemberChoiceRequest&) = default;
};

// A file chosen in a save dialog, and the filter (an index into the request's filters) it was
// chosen under.
struct ChosenFile {
  std::string path;
  std::size_t filter = 0;
  friend bool operator==(const ChosenFile&, const ChosenFile&) = default;
};

// The chooser of another texture ("Copy palette from"): one row per texture offered.
struct TextureChoiceRequest {
  std::string title;
  std::string label;
  std::vector<std::string> rows;  // list rows: "Texture 05      512 bytes    PLTT16      0x01C40"
  friend bool operator==(const TextureChoiceRequest&, const TextureChoiceRequest&) = default;
};

// How a PNG dropped on a texture is imported.
enum class ImportAnswer { new_palette, original_palette, cancel };

// One particle archive of a ROM image, as its chooser shows it.
struct ArchiveChoice {
  std::string operand;  // "a/0/2/9#12"
  std::uint64_t size = 0;
  std::size_t textures = 0;
  friend bool operator==(const ArchiveChoice&, const ArchiveChoice&) = default;
};

// The chooser that File > Open shows for a ROM image: every particle archive it holds, filtered
// as the user types (a game holds hundreds).
struct ArchiveChoiceRequest {
  std::string title;  // "Select a particle archive"
  std::string label;  // the ROM image's file name
  std::vector<ArchiveChoice> rows;
  friend bool operator==(const ArchiveChoiceRequest&, const ArchiveChoiceRequest&) = default;
};

// A colour from the chooser: components 0..255 and the chooser's own colour text.
struct ChosenColor {
  int r = 0;
  int g = 0;
  int b = 0;
  std::string text;  // "#rrggbb"
};

enum class DiscardAnswer { discard, cancel, save };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A path, or nothing when the dialog was cancelled.
  virtual std::optional<std::string> open_file(const OpenFileRequest& request) = 0;
  virtual std::optional<std::string> save_file(const SaveFileRequest& request) = 0;
  // A folder, or nothing when cancelled. No title, no initial folder.
  virtual std::optional<std::string> choose_folder() = 0;
  // The index of the row chosen, or nothing when cancelled.
  virtual std::optional<std::size_t> choose_member(const MemberChoiceRequest& request) = 0;
  // The index of the row chosen, or nothing when cancelled. Where there is no one to choose (no
  // window), the chooser is cancelled.
  virtual std::optional<std::size_t> choose_archive(const ArchiveChoiceRequest&) { return std::nullopt; }
  // A colour, or nothing when cancelled. Opens on `preset` (the swatch's own colour, so that
  // answering at once keeps it), with the toolkit's default title.
  virtual std::optional<ChosenColor> choose_color(RgbTriple preset) = 0;
  // An information, warning or error box; returns when it has been closed.
  virtual void message(MessageKind kind, const std::string& title, const std::string& text) = 0;
  // A question box with the buttons Save, Discard and Cancel: `text`, and `question` below it as
  // a line of its own. Closing it answers cancel.
  virtual DiscardAnswer ask_discard(const std::string& title, const std::string& text,
                                    const std::string& question) = 0;

  // save_file, and the filter the file was chosen under.
  virtual std::optional<ChosenFile> save_file_typed(const SaveFileRequest& request) = 0;
  // The index of the row chosen, or nothing when cancelled.
  virtual std::optional<std::size_t> choose_texture(const TextureChoiceRequest& request) = 0;
  // The "Recolour" dialog for `texture` ("Texture 03"): calls `preview` with the values after
  // each change while it is open; the values of OK, or nothing after Cancel or Escape.
  virtual std::optional<RecolorOptions> choose_recolor(
      const std::string& texture, const std::function<void(const RecolorOptions&)>& preview) = 0;
  // A question box with the buttons for a new palette, the original palette and Cancel;
  // closing it answers cancel.
  virtual ImportAnswer ask_import(const std::string& title, const std::string& text) = 0;
};

}  // namespace quibor
