#include "archive/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "archive/file_system.h"
#include "archive/journal.h"
#include "archive/stop_signals.h"
#include "archive/utf8_path.h"

namespace quibor {
namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::File;
using platform::Kind;
using platform::Status;

std::string failure_text(const std::string& verb, const std::string& path, int err) {
  return "Cannot " + verb + " \"" + path + "\": " + platform::error_text(err);
}

[[noreturn]] void fail(const std::string& verb, const std::string& path, int err) {
  throw Failure(failure_text(verb, path, err) + ".");
}

bool flushes_now(Sync sync) {
  return sync == Sync::now || !platform::CAN_FLUSH_FILE_SYSTEM;
}

std::string parent_of(const std::string& path) {
  const fs::path parent = utf8_path(path).parent_path();
  return parent.empty() ? "." : utf8_text(parent);
}

// Devices and pipes cannot be replaced by a rename; they get the bytes written into them.
void write_into_device(const std::string& shown, const std::string& path, ByteView bytes) {
  File file;
  if (const int err = platform::open_file(path, Access::write_truncated, file)) fail("write", shown, err);
  if (const int err = platform::write_all(file, bytes)) fail("write", shown, err);
  if (const int err = platform::close(file)) fail("write", shown, err);
}

// A journal a stopped save left is rolled back before the file is read or written again.
std::function<void(const std::string&)> journal_listener;
std::vector<std::string> journal_notices;

void roll_back_left_journal(const std::string& path) {
  const std::string said = roll_back_journal(path);
  if (said.empty()) return;
  if (journal_listener) {
    journal_listener(said);
  } else {
    journal_notices.push_back(said);
  }
}

// True for a temporary file of ours (".NAME.quibor-" and six letters or digits), not a journal.
bool is_our_temporary(const std::string& name) {
  constexpr std::string_view MARK = ".quibor-";
  constexpr std::size_t TAIL = 6;
  if (name.size() < 2 + MARK.size() + TAIL || name[0] != '.') return false;
  if (name.compare(name.size() - TAIL - MARK.size(), MARK.size(), MARK) != 0) return false;
  return std::all_of(name.end() - TAIL, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The temporary files of writes an earlier run of ours was killed in (kill -9, power loss), removed
// from a folder before the first write there in this run. Once per folder, so writing many files
// into one folder stays linear.
void sweep_leftovers(const std::string& folder) {
  static std::set<std::string> swept;
  if (!swept.insert(folder).second) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(utf8_path(folder), ec)) {
    if (is_our_temporary(utf8_text(entry.path().filename())) && entry.is_regular_file(ec))
      platform::remove_file(utf8_text(entry.path()));
  }
}

// Writes the temporary file completely; 0 or an errno value.
int fill_temp(File& file, ByteView bytes, const Status* old, Sync sync) {
  if (const int err = platform::copy_permissions(file, old)) return err;
  if (const int err = platform::write_all(file, bytes)) return err;
  if (flushes_now(sync)) {
    if (const int err = platform::flush(file)) return err;
  }
  return platform::close(file);
}

bool is_refusal(int err) {
  return err == EACCES || err == EPERM;
}

// A temporary file beside `path`, renamed over it once complete. Gives false, having changed
// nothing, when the folder refuses the temporary file or the rename and `old` is an existing
// file that can be written in place instead.
bool replace_by_rename(const std::string& shown, const std::string& path, ByteView bytes, const Status* old,
                       Sync sync) {
  File file;
  std::string temp_name;
  if (const int err = platform::create_temp_beside(path, file, temp_name)) {
    if (old != nullptr && is_refusal(err)) return false;
    fail("write", shown, err);
  }
  const PendingWrite pending(temp_name, shown);
  int err = fill_temp(file, bytes, old, sync);
  if (err == 0) err = platform::replace(temp_name, path);
  if (err != 0) {
    platform::close(file);
    platform::remove_file(temp_name);
    if (old != nullptr && is_refusal(err)) return false;
    fail("write", shown, err);
  }
  if (sync == Sync::now) platform::flush_folder(parent_of(path));
  return true;
}

constexpr std::string_view NOT_REGULAR = "it is not a regular file (a pipe or a device)";
constexpr std::string_view TOO_LARGE = "it is larger than 1 GiB, more than any DS ROM image holds";
constexpr std::string_view STDIN_TERMINAL =
    "it is a terminal; not reading binary data from it (redirect a file into it, < in.png, or a program's "
    "output, with |).";

// Opens the regular file at `path` for reading after looking at what it is, so that a pipe or a
// device is never opened; its status in `st`. 0, or an errno value (-1 for "not regular").
constexpr int NOT_REGULAR_FILE = -1;
int open_regular(const std::string& path, File& file, Status& st) {
  if (const int err = platform::status_of(path, st)) return err;
  if (st.kind == Kind::missing) return ENOENT;
  if (st.kind == Kind::folder) return EISDIR;
  if (st.kind != Kind::regular) return NOT_REGULAR_FILE;
  if (const int err = platform::open_file(path, Access::read, file)) return err;
  // It may have been replaced between the look and the open.
  if (const int err = platform::status_of(file, st)) return err;
  return st.kind == Kind::regular ? 0 : NOT_REGULAR_FILE;
}

}  // namespace

SharedBytes::SharedBytes(Bytes bytes) {
  auto held = std::make_shared<const Bytes>(std::move(bytes));
  view_ = ByteView(*held);
  owner_ = std::move(held);
}

namespace {

// The checked open both whole reads share: a journal left behind rolled back, then the regular
// file at `path` opened, its status in `st`. Throws Failure.
void open_for_whole_read(const std::string& path, File& file, Status& st) {
  roll_back_left_journal(path);
  if (const int err = open_regular(path, file, st)) {
    if (err == NOT_REGULAR_FILE)
      throw Failure("Cannot read \"" + path + "\": " + std::string(NOT_REGULAR) + ".");
    fail("read", path, err);
  }
  if (st.size > MAX_INPUT_BYTES)
    throw Failure("Cannot read \"" + path + "\": " + std::string(TOO_LARGE) + ".");
}

Bytes read_opened(const std::string& path, File& file, const Status& st) {
  Bytes data;
  data.reserve(static_cast<std::size_t>(st.size));
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (const int err = platform::read_some(file, chunk, got)) fail("read", path, err);
    if (got == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (data.size() + got > MAX_INPUT_BYTES)
      throw Failure("Cannot read \"" + path + "\": " + std::string(TOO_LARGE) + ".");
    data.insert(data.end(), chunk, chunk + got);
  }
  return data;
}

}  // namespace

Bytes read_whole_file(const std::string& path) {
  File file;
  Status st;
  open_for_whole_read(path, file, st);
  return read_opened(path, file, st);
}

namespace {

SharedBytes read_shared(const std::string& path, bool may_map) {
  File file;
  Status st;
  open_for_whole_read(path, file, st);
  SharedBytes shared;
  auto mapping = std::make_shared<platform::Mapping>();
  if (may_map && platform::MAPS_WHOLE_FILES && st.size >= MAP_FROM_BYTES &&
      platform::map_file(file, st.size, *mapping) == 0) {
    const ByteView view = mapping->bytes();
    shared = SharedBytes(std::move(mapping), view);
  } else {
    shared = read_opened(path, file, st);
  }
  shared.version = FileVersion{st.size, st.modified, st.identity};
  return shared;
}

}  // namespace

SharedBytes read_shared_file(const std::string& path) {
  return read_shared(path, false);
}

SharedBytes map_shared_file(const std::string& path) {
  return read_shared(path, true);
}

Bytes read_standard_input() {
  const std::string name = "standard input";
  const auto refuse = [&](std::string_view why) {
    throw Failure("Cannot read " + name + ": " + std::string(why));
  };
  File file;
  bool terminal = false;
  if (const int err = platform::open_standard_input(file, terminal)) refuse(platform::error_text(err) + ".");
  if (terminal) refuse(STDIN_TERMINAL);
  Status st;
  if (platform::status_of(file, st) == 0 && st.kind == Kind::regular && st.size > MAX_INPUT_BYTES)
    refuse(std::string(TOO_LARGE) + ".");
  Bytes data;
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (const int err = platform::read_some(file, chunk, got)) refuse(platform::error_text(err) + ".");
    if (got == 0) break;
    if (data.size() + got > MAX_INPUT_BYTES) refuse(std::string(TOO_LARGE) + ".");
    data.insert(data.end(), chunk, chunk + got);
  }
  return data;
}

Bytes read_file_head(const std::string& path, std::size_t count) {
  File file;
  Status st;
  if (open_regular(path, file, st) != 0) return {};
  Bytes head(count);
  std::size_t done = 0;
  while (done < count) {
    std::size_t got = 0;
    if (platform::read_some(file, std::span<std::uint8_t>(head.data() + done, count - done), got) != 0)
      return {};
    if (got == 0) break;
    done += got;
  }
  head.resize(done);
  return head;
}

void write_whole_file(const std::string& path, ByteView bytes, Sync sync) {
  if (path.empty()) fail("write", path, ENOENT);
  std::string real;
  if (const int err = platform::follow_links(path, real)) fail("follow the link", path, err);
  sweep_leftovers(parent_of(real));
  Status st;
  if (const int err = platform::status_of(real, st)) fail("write", path, err);
  if (st.kind == Kind::missing) {
    replace_by_rename(path, real, bytes, nullptr, sync);
    return;
  }
  if (st.kind == Kind::folder) fail("write", path, EISDIR);
  // A rename would replace a file its owner made read-only; the shell's ">" refuses it too.
  if (st.kind == Kind::regular && platform::may_write(real) != 0) throw Failure(path + " is read-only.");
  if (st.kind == Kind::other) {
    write_into_device(path, real, bytes);
    return;
  }
  // A new inode would part the file from its other names and take it from its owner.
  const bool replaceable = st.links == 1 && st.ours;
  if (!replaceable || !replace_by_rename(path, real, bytes, &st, sync)) {
    roll_back_left_journal(real);
    write_in_place_journaled(path, real, bytes.size(), {{0, bytes}}, sync);
  }
}

bool write_parts_in_place(const std::string& path, std::uint64_t size, const std::vector<FilePart>& parts) {
  std::string real;
  Status st;
  if (path.empty() || platform::follow_links(path, real) != 0 || platform::status_of(real, st) != 0 ||
      st.kind != Kind::regular || st.size != size || platform::may_write(real) != 0) {
    return false;
  }
  roll_back_left_journal(real);
  write_in_place_journaled(path, real, size, parts, Sync::now);
  return true;
}

void set_journal_listener(std::function<void(const std::string&)> listener) {
  journal_listener = std::move(listener);
}

std::vector<std::string> take_journal_notices() {
  return std::exchange(journal_notices, {});
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  Status st;
  if (platform::status_of(path, st) != 0 || st.kind == Kind::missing) return std::nullopt;
  return st.identity;
}

std::optional<FileVersion> file_version(const std::string& path) {
  Status st;
  if (platform::status_of(path, st) != 0 || st.kind == Kind::missing) return std::nullopt;
  return FileVersion{st.size, st.modified, st.identity};
}

void make_folders(const std::string& path) {
  std::error_code ec;
  const fs::path folder = utf8_path(path);
  fs::create_directories(folder, ec);
  if (ec) throw Failure("Cannot create the folder \"" + path + "\": " + ec.message() + ".");
  if (!fs::is_directory(folder, ec)) fail("create the folder", path, ENOTDIR);
}

void sync_written(const std::string& folder) {
  if (const int err = platform::flush_file_system(folder)) fail("write", folder, err);
}

}  // namespace quibor
