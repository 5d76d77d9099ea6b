#pragma once
// Noticing files that another program (an image editor) saves into a folder, once each save is
// whole: for the window's and the command line's edit loops.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/bytes.h"
#include "archive/file_io.h"

namespace quibor {

// How long a file's size and time must stay still before it counts as saved: editors write in
// bursts, and some write a temporary file and rename it over the old one.
inline constexpr std::chrono::milliseconds SAVE_SETTLE{150};

// Wakes a waiting watch when something changes under a folder (inotify on Linux); where the
// system has no such thing it only sleeps, and the watch finds changes by looking.
class FolderWake {
 public:
  virtual ~FolderWake() = default;
  // Also tells of changes under `folder` from now on.
  virtual void add(const std::string& folder) = 0;
  // Sleeps up to `timeout`, less when a change is told of.
  virtual void sleep(std::chrono::milliseconds timeout) = 0;
};
std::unique_ptr<FolderWake> make_folder_wake();

// One file saved whole, with the bytes read when it was.
struct SavedFile {
  std::string path;  // as the folder's path joined with its name, "edit/fx/texture_03.png"
  Bytes bytes;
};

class FolderWatch {
 public:
  // Watches the files under `folder` (subfolders too) whose names end in `suffix` (".png"):
  // what is there now is the starting state, not a save. `whole` tells a file written to the end
  // from one still being written (for a PNG: the signature and IEND there). Throws Failure when
  // the folder cannot be read.
  FolderWatch(std::string folder, std::string suffix, std::function<bool(ByteView)> whole);

  // The files saved since the last call, each once, waiting up to `timeout` for the first;
  // empty when none was in time. A file still being written is told of once it is whole.
  std::vector<SavedFile> wait(std::chrono::milliseconds timeout);

 private:
  // Size, last write to the system's finest unit and file identity: the C library's times
  // on Windows are whole seconds, too coarse for two saves in one second.
  using Stamp = FileVersion;
  struct Pending {
    Stamp stamp;
    std::chrono::steady_clock::time_point since;
  };
  std::map<std::string, Stamp> scan();
  std::vector<SavedFile> settled();

  std::string folder_;
  std::string suffix_;
  std::function<bool(ByteView)> whole_;
  std::unique_ptr<FolderWake> wake_;
  std::set<std::string> folders_;
  std::map<std::string, Stamp> known_;
  std::map<std::string, Pending> pending_;
};

// True when `bytes` begin with the PNG signature and end with an IEND chunk.
bool is_whole_png(ByteView bytes);

}  // namespace quibor
