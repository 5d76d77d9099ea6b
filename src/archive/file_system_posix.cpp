// The file primitives on POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "archive/file_system.h"

namespace quibor::platform {
namespace {

namespace fs = std::filesystem;

// Bounds the walk in follow_links, so links that point at each other end in ELOOP instead of
// looping forever.
constexpr int MAX_LINK_DEPTH = 40;
constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the umask when the file is created

int fd_of(const File& file) {
  return static_cast<int>(file.handle());
}

// Must run right after the failed call, since any later library call may change errno.
Error last_error() {
  return errno;
}

// Shared by both forms of status_of. The mode keeps the file-type bits too, so copy_permissions
// has to mask them off.
void fill_status(const struct stat& st, Status& out) {
  out.kind = S_ISREG(st.st_mode) ? Kind::regular : S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.links = static_cast<std::uint64_t>(st.st_nlink);
  out.ours = st.st_uid == ::geteuid();
  out.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  out.mode = static_cast<std::uint32_t>(st.st_mode);
  out.group = static_cast<std::uint32_t>(st.st_gid);
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
  // bytes. For a sparse file this is below its size.
  out.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512u;
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  out.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The process's umask, read without changing it where the system shows it.
mode_t current_umask() {
  // Without /proc the stream does not open, the loop ends at once and the fallback below runs.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is octal and follows a tab, which strtoul skips: "0022" gives 022.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  // umask() tells the old mask only by setting a new one, so the mask is 0 for the whole process
  // until the next line puts it back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Whether the file can grow to `size` bytes on its file system; 0 or an errno value. For file
// systems that cannot extend a file in advance.
Error check_room(int fd, std::uint64_t size, const Status& old) {
  struct statvfs fsinfo {};
  if (::fstatvfs(fd, &fsinfo) != 0) return 0;  // nothing known, so nothing refused
  const std::uint64_t free = static_cast<std::uint64_t>(fsinfo.f_bavail) * fsinfo.f_frsize;
  // Only the growth beyond what the file already holds needs free room: 10000 bytes wanted with
  // 4096 allocated need 5904. The first test keeps the unsigned subtraction from wrapping.
  return size > old.allocated && size - old.allocated > free ? ENOSPC : 0;
}

}  // namespace

std::string error_text(Error err) {
  return std::strerror(err);
}

File& File::operator=(File&& other) noexcept {
  // Moving a file onto itself must not close the descriptor it is to keep.
  if (this != &other) {
    if (is_open()) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = INVALID;
  }
  return *this;
}

// An error of this close is lost; a caller that must know whether it failed uses close().
File::~File() {
  if (is_open()) ::close(static_cast<int>(handle_));
}

Error open_standard_input(File& out, bool& terminal) {
  // The copy gets number 3 or above, so it never takes the place of a standard stream that happens
  // to be closed. It shares its read position with standard input.
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return last_error();
  out = File(fd);
  terminal = ::isatty(fd) == 1;
  return 0;
}

Error open_file(const std::string& path, Access access, File& out) {
  int flags = O_CLOEXEC;
  switch (access) {
    // Non-blocking opens so a pipe without a writer gives no bytes and a pipe without a
    // reader fails, instead of hanging; the flag is cleared once open.
    case Access::read:
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case Access::write:
      flags |= O_WRONLY;
      break;
    case Access::write_truncated:
      flags |= O_WRONLY | O_TRUNC | O_NONBLOCK;
      break;
    case Access::create_new:
      // With O_EXCL an existing name fails with EEXIST, even when it is a symbolic link that leads
      // nowhere.
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  const int fd = ::open(path.c_str(), flags, NEW_FILE_MODE);
  if (fd < 0) return last_error();
  // Reached only on success, so after a failed open `out` still holds what it held before.
  out = File(fd);
  // Left set, the flag would make a later read of a slow pipe fail with EAGAIN instead of waiting.
  // The other flags are kept.
  if ((flags & O_NONBLOCK) != 0) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  }
  return 0;
}

Error create_temp_beside(const std::string& target, File& out, std::string& name) {
  // "data/a.bin" gives "data/.a.bin.quibor-XXXXXX", and a bare "a.bin" gives
  // "./.a.bin.quibor-XXXXXX".
  const fs::path parent = fs::path(target).parent_path();
  name = (parent.empty() ? std::string(".") : parent.string()) + "/." + fs::path(target).filename().string() +
         ".quibor-XXXXXX";
  // mkostemp writes the six characters over the X's in `name` itself, so `name` then holds the
  // real name. The file starts with mode 0600 until copy_permissions sets another.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return last_error();
  out = File(fd);
  return 0;
}

Error status_of(const File& file, Status& out) {
  struct stat st {};
  if (::fstat(fd_of(file), &st) != 0) return last_error();
  fill_status(st, out);
  return 0;
}

Error status_of(const std::string& path, Status& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only ENOENT counts as missing; a path through a file (ENOTDIR) or a closed folder (EACCES)
    // is an error.
    if (errno != ENOENT) return last_error();
    out = Status{};
    return 0;
  }
  fill_status(st, out);
  return 0;
}

Error read_some(File& file, std::span<std::uint8_t> into, std::size_t& got) {
  for (;;) {
    // May give fewer bytes than asked for, so callers go on until `got` is 0. An empty `into`
    // gives 0 as well.
    const ssize_t n = ::read(fd_of(file), into.data(), into.size());
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return last_error();
  }
}

Error map_file(File& file, std::uint64_t size, Mapping& out) {
  // mmap refuses a length of 0, and where size_t has 32 bits the casts below would cut off a
  // larger size.
  if (size == 0 || size > SIZE_MAX) return EINVAL;
  void* at = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd_of(file), 0);
  if (at == MAP_FAILED) return last_error();
  // Built apart and moved in at the end, so `out` keeps its old view when mapping fails.
  Mapping made;
  made.data_ = static_cast<const std::uint8_t*>(at);
  made.size_ = static_cast<std::size_t>(size);
  out = std::move(made);
  return 0;
}

void Mapping::release() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

// pread leaves the current position alone. Short reads go on where they stopped: 10 bytes wanted
// at 100, of which 4 arrive, leave 6 to read at 104.
Error read_at(File& file, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n =
        ::pread(fd_of(file), into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Going on after short writes and interruptions.
Error write_all(File& file, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_of(file), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Like write_all, but each piece carries its own offset and the current position does not move.
Error write_at(File& file, std::uint64_t offset, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_of(file), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

Error set_size(File& file, std::uint64_t size) {
  return ::ftruncate(fd_of(file), static_cast<off_t>(size)) == 0 ? 0 : last_error();
}

// The file is extended to `size` where the file system allows it, else the free space is
// checked.
Error reserve(File& file, std::uint64_t size, const Status& old) {
  // Writing past this limit raises SIGXFSZ, which ends the process by default, so the size is
  // refused beforehand.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    return EFBIG;
  }
  // posix_fallocate answers a length of 0 with EINVAL, which would be taken for a file system that
  // cannot extend files.
  if (size == 0) return 0;
  const int fd = fd_of(file);
  // posix_fallocate returns its error and does not set errno. Starting with EINTR makes the loop
  // run at least once.
  int err = EINTR;
  while (err == EINTR) err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (err == EOPNOTSUPP || err == EINVAL || err == ENODEV) return check_room(fd, size, old);
  // A failed call may already have extended the file, so it is cut back to its old size.
  if (err != 0 && ::ftruncate(fd, static_cast<off_t>(old.size)) != 0) return last_error();
  return err;
}

Error flush(File& file) {
  return ::fsync(fd_of(file)) == 0 ? 0 : last_error();
}

Error close(File& file) {
  if (!file.is_open()) return 0;
  const int rc = ::close(fd_of(file));
  const Error err = rc == 0 ? 0 : last_error();
  file = File();  // the descriptor is gone either way
  return err;
}

Error copy_permissions(File& file, const Status* old) {
  if (old != nullptr) {
    // The mask drops the file-type bits: 0100644 becomes 0644.
    if (::fchmod(fd_of(file), static_cast<mode_t>(old->mode & 07777)) != 0) return last_error();
    // The group may differ from the one a new file gets (a set-group-ID folder).
    [[maybe_unused]] const int ignored =
        ::fchown(fd_of(file), static_cast<uid_t>(-1), static_cast<gid_t>(old->group));
    return 0;
  }
  // A temporary file starts with 0600, so the usual mode is worked out here: 0666 with umask 022
  // gives 0644.
  return ::fchmod(fd_of(file), NEW_FILE_MODE & ~current_umask()) == 0 ? 0 : last_error();
}

// rename() works only within one file system (EXDEV otherwise), which is why create_temp_beside
// uses the target's folder.
Error replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : last_error();
}

Error may_write(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;  // the write itself says what is wrong
  // access() lets root write such a file, so the bits are looked at first.
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    return errno;
  return 0;
}

Error remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : last_error();
}

Error follow_links(const std::string& path, std::string& out) {
  fs::path current = path;
  for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
    std::error_code ec;
    // A name that does not exist is no link either, so it ends the walk and is returned as it
    // stands.
    if (!fs::is_symlink(fs::symlink_status(current, ec))) {
      out = current.string();
      return 0;
    }
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return ec.value();
    // A relative target counts from the link's own folder: "a/link" to "../b" gives "a/../b".
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return ELOOP;
}

const bool CAN_FLUSH_FILE_SYSTEM = true;
const bool MAPS_WHOLE_FILES = true;

void flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Error flush_file_system(const std::string& folder) {
  File dir;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  // From here `dir` closes the descriptor on every return.
  dir = File(fd);
  // One flush of the whole file system: far cheaper than one per file on a busy disk. Only Linux
  // has it; elsewhere (emscripten) the folder's own flush.
#ifdef __linux__
  return ::syncfs(fd) == 0 ? 0 : last_error();
#else
  return ::fsync(fd) == 0 ? 0 : last_error();
#endif
}

}  // namespace quibor::platform
