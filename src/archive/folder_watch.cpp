/*
 * Finds files saved under a folder by comparing repeated scans with the stamps recorded earlier. A
 * path whose stamp differs from known_ waits in pending_ until the stamp has held still for
 * SAVE_SETTLE and whole_ accepts the bytes; it then moves to known_ and goes to the caller. wait()
 * repeats that pass and sleeps on wake_ in between, and the scan itself hands newly found folders
 * to wake_.
 */
#include "archive/folder_watch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "archive/failure.h"
#include "archive/file_io.h"
#include "archive/utf8_path.h"

namespace quibor {

namespace fs = std::filesystem;

namespace {

// How often a watch looks while a file settles, or where the system cannot wake it.
constexpr std::chrono::milliseconds LOOK_AGAIN{50};
constexpr std::chrono::milliseconds LOOK_WITHOUT_WAKE{250};

constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// An IEND chunk: no data, its type and its CRC.
constexpr std::uint8_t PNG_END[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

}  // namespace

bool is_whole_png(ByteView bytes) {
  // The size test comes first: with at least 8 + 12 bytes, both comparisons stay in range and
  // cannot overlap.
  return bytes.size() >= sizeof PNG_SIGNATURE + sizeof PNG_END &&
         std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin()) &&
         std::equal(std::begin(PNG_END), std::end(PNG_END), bytes.end() - sizeof PNG_END);
}

FolderWatch::FolderWatch(std::string folder, std::string suffix, std::function<bool(ByteView)> whole)
    : folder_(std::move(folder)),
      suffix_(std::move(suffix)),
      whole_(std::move(whole)),
      wake_(make_folder_wake()) {
  std::error_code err;
  if (!fs::is_directory(utf8_path(folder_), err))
    throw Failure("Cannot watch " + folder_ + ": no such folder");
  // Recording the stamps already there keeps existing files from being reported until they change.
  known_ = scan();
}

std::map<std::string, FolderWatch::Stamp> FolderWatch::scan() {
  std::map<std::string, Stamp> found;
  std::error_code err;
  const auto add_folder = [&](const fs::path& path) {
    if (folders_.insert(utf8_text(path)).second) wake_->add(utf8_text(path));
  };
  add_folder(utf8_path(folder_));
  // A folder removed or renamed while we look is simply not there this time.
  fs::recursive_directory_iterator it(utf8_path(folder_), fs::directory_options::skip_permission_denied, err);
  for (; !err && it != fs::recursive_directory_iterator(); it.increment(err)) {
    const fs::directory_entry& entry = *it;
    // Kept apart from err, so trouble with one entry does not end the whole scan.
    std::error_code e;
    if (entry.is_directory(e)) {
      add_folder(entry.path());
      continue;
    }
    const std::string path = utf8_text(entry.path());
    if (!path.ends_with(suffix_) || !entry.is_regular_file(e)) continue;
    const auto version = file_version(path);
    if (!version) continue;
    found[path] = *version;
  }
  return found;
}

std::vector<SavedFile> FolderWatch::settled() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<SavedFile> saved;
  const std::map<std::string, Stamp> found = scan();
  for (auto it = pending_.begin(); it != pending_.end();) {
    it = found.contains(it->first) ? std::next(it) : pending_.erase(it);
  }
  for (const auto& [path, stamp] : found) {
    const auto was = known_.find(path);
    if (was != known_.end() && was->second == stamp) {
      pending_.erase(path);
      continue;
    }
    // A new or changed stamp restarts the clock: changes seen at 0 and 100 ms mean no read before
    // 250 ms.
    auto [p, fresh] = pending_.try_emplace(path, Pending{stamp, now});
    if (fresh || !(p->second.stamp == stamp)) {
      p->second = {stamp, now};
      continue;
    }
    if (now - p->second.since < SAVE_SETTLE) continue;
    Bytes bytes;
    try {
      bytes = read_whole_file(path);
    } catch (const Failure&) {
      continue;  // gone again, or not readable yet: looked at next time
    }
    if (!whole_(bytes)) {
      // Waiting a full SAVE_SETTLE again avoids rereading an unfinished file on every pass.
      p->second.since = now;
      continue;
    }
    // This is the stamp from before the read, so a write that lands in between still differs on
    // the next scan.
    known_[path] = stamp;
    pending_.erase(p);
    saved.push_back({path, std::move(bytes)});
  }
  // Forgetting vanished files lets one that returns count as a save, even with its old stamp.
  for (auto it = known_.begin(); it != known_.end();) {
    it = found.contains(it->first) ? std::next(it) : known_.erase(it);
  }
  return saved;
}

std::vector<SavedFile> FolderWatch::wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<SavedFile> saved = settled();
    const auto now = std::chrono::steady_clock::now();
    if (!saved.empty() || now >= end) return saved;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    // A file that has gone still may cause no further wake, so pending files need the shorter
    // interval.
    wake_->sleep(std::min(left, pending_.empty() ? LOOK_WITHOUT_WAKE : LOOK_AGAIN));
  }
}

}  // namespace quibor
