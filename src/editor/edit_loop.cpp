/*
 * Carries textures out to an image editor and back. A started edit writes the texture as an
 * indexed PNG into a work folder, remembers those bytes and watches the folder. Each poll then
 * imports the saved files whose bytes differ from the remembered ones and returns a status line
 * for each. Starting and polling both first forget everything if the document's generation has
 * moved on. The command line for the editor is split into words separately, with the file's path
 * put in.
 */
#include "editor/edit_loop.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <variant>

#include "archive/failure.h"
#include "archive/file_io.h"
#include "archive/utf8_path.h"
#include "editor/quality.h"
#include "editor/report.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor {

namespace {

// Works byte by byte, so "fx.narc" gives "fx-narc" and a two-byte UTF-8 letter turns into two
// dashes.
std::string folder_safe(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    out += keep ? c : '-';
  }
  return out;
}

std::string update_status(std::size_t texture, const std::string& name, const ImportResult& result) {
  const std::string head = "Texture " + std::to_string(texture);
  if (result.status == CommandStatus::refused && result.refusal) {
    const auto box = refusal_message(*result.refusal);
    return head + " not updated from " + name + (box ? ": " + box->text : std::string());
  }
  if (!result.ok()) return head + " not updated from " + name + ": " + result.failure;
  if (result.image_unchanged) return head + " unchanged by " + name;
  return head + " updated from " + name +
         (result.quality ? " (" + quality_text(*result.quality) + ")" : std::string());
}

}  // namespace

// An empty result means there is nothing to run: the line has no words, or a quote is left open.
std::vector<std::string> editor_command(std::string_view line, const std::string& file) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool has_file = false;
  char quote = 0;
  const auto end_word = [&] {
    if (in_word) words.push_back(std::move(word));
    word.clear();
    in_word = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Tested before the quotes, so %f works inside both kinds. The path goes straight into the
    // word and its spaces split nothing: edit -n %f with "a b.png" gives three words.
    if (c == '%' && i + 1 < line.size() && line[i + 1] == 'f') {
      word += file;
      in_word = has_file = true;
      ++i;
    } else if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\\' && i + 1 < line.size() &&
               (quote == 0 || line[i + 1] == '"' || line[i + 1] == '\\')) {
      // Outside quotes a backslash takes any next character literally, in double quotes only a
      // double quote or another backslash: C:\tools becomes C:tools when bare, but stays whole in
      // double quotes.
      word += line[++i];
      in_word = true;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      // Set at the opening quote, so that "" yields an empty word.
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      end_word();
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote != 0) return {};
  end_word();
  if (words.empty()) return {};
  if (!has_file) words.push_back(file);
  return words;
}

std::string edit_folder_name(const Source& source) {
  std::string name = folder_safe(utf8_text(utf8_path(source_path(source)).filename()));
  // Texture files are named by texture number alone, so each member needs its own folder: member
  // 12 of fx.narc goes to fx-narc-12.
  if (const auto* narc = std::get_if<NarcMemberSource>(&source)) name += "-" + std::to_string(narc->member);
  if (const auto* rom = std::get_if<RomArchiveSource>(&source)) name += "-" + folder_safe(rom->where.operand);
  return name;
}

// Texture numbers hold only for the archive they came from; once another is open, a late save
// would land in the wrong texture. The files on disk stay.
void EditLoop::drop_if_stale(const Document& doc) {
  if (doc.generation() == generation_) return;
  files_.clear();
  folders_.clear();
  generation_ = doc.generation();
}

ExportResult EditLoop::start(const Document& doc, std::size_t texture, std::string& path) {
  drop_if_stale(doc);
  const auto png = doc.texture_png(texture, PngKind::indexed);
  if (!png) return ExportResult::refuse(png.refusal());
  const std::string folder = join_path(root_, edit_folder_name(*doc.source()));
  path = join_path(folder, texture_file_name(texture));
  try {
    make_folders(folder);
    write_whole_file(path, png->file);
    // The watch starts after the first file, so it is no save; a later texture's file in the same
    // folder shows as one, and is known by its bytes.
    if (!folders_.contains(folder))
      folders_[folder] = std::make_unique<FolderWatch>(folder, ".png", is_whole_png);
  } catch (const Failure& e) {
    return ExportResult::fail(e.what());
  }
  const auto same =
      std::find_if(files_.begin(), files_.end(), [&](const Watched& w) { return w.path == path; });
  if (same != files_.end()) {
    // Exporting again renews the remembered bytes, so poll does not take the fresh export for a
    // save.
    same->last = png->file;
  } else {
    files_.push_back({texture, path, png->file});
  }
  ExportResult done;
  done.path = path;
  done.texture = texture;
  done.files_written = 1;
  return done;
}

std::vector<EditUpdate> EditLoop::poll(Document& doc) {
  drop_if_stale(doc);
  std::vector<EditUpdate> updates;
  for (auto& [folder, watch] : folders_) {
    std::vector<SavedFile> saved;
    try {
      saved = watch->wait(std::chrono::milliseconds(0));
    } catch (const Failure&) {
      continue;  // the work folder went away: nothing to bring back until it is there again
    }
    for (SavedFile& file : saved) {
      const auto it =
          std::find_if(files_.begin(), files_.end(), [&](const Watched& w) { return w.path == file.path; });
      if (it == files_.end() || it->last == file.bytes) continue;
      // Remembered before the import, so a refused or failed file is not tried again until its
      // bytes change.
      it->last = file.bytes;
      // The bytes the watch read, decoded once for the import and its quality.
      const PngFile png(file.bytes);
      ImportResult result = doc.import_png(it->texture, png, ImportOptions(), STEP_EDIT_IN_IMAGE_EDITOR);
      const std::string name = utf8_text(utf8_path(file.path).filename());
      std::string status = update_status(it->texture, name, result);
      updates.push_back({it->texture, std::move(result), std::move(status)});
    }
  }
  return updates;
}

}  // namespace quibor
