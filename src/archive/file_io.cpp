#include "archive/file_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quibor {
namespace {

namespace fs = std::filesystem;

constexpr int MAX_LINK_DEPTH = 40;
constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the umask when the file is created

std::string failure_text(const std::string& verb, const std::string& path, int err) {
  return "Cannot " + verb + " \"" + path + "\": " + std::strerror(err);
}

[[noreturn]] void fail(const std::string& verb, const std::string& path, int err) {
  throw Failure(failure_text(verb, path, err) + ".");
}

// For a write that stopped after the old contents were touched.
[[noreturn]] void fail_damaged(const std::string& path, int err) {
  throw Failure(failure_text("write", path, err) + "; the file may be damaged.");
}

// Closes a descriptor when it leaves scope, unless released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and gives the error of close (0 when it succeeded).
  int close_now() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all bytes, going on after short writes and interruptions; 0 or an errno value.
int write_all(int fd, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string parent_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

std::string name_of(const std::string& path) {
  return fs::path(path).filename().string();
}

// The path that symbolic links lead to, which need not exist yet.
std::string follow_links(const std::string& path) {
  fs::path current = path;
  for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current.string();
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) fail("follow the link", path, ec.value());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  fail("follow the link", path, ELOOP);
}

// Devices and pipes cannot be replaced by a rename; they get the bytes written into them.
void write_into_device(const std::string& shown, const std::string& path, ByteView bytes) {
  // Non-blocking open so a pipe without a reader fails instead of hanging.
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail("write", shown, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (const int err = write_all(fd.get(), bytes)) fail("write", shown, err);
  if (const int err = fd.close_now()) fail("write", shown, err);
}

// The process's umask, read without changing it where the system shows it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Whether the file of `fd` can grow to `size` bytes on its file system; 0 or an errno value.
// For file systems that cannot extend a file in advance.
int check_room(int fd, std::uint64_t size, const struct stat& old) {
  struct statvfs fsinfo {};
  if (::fstatvfs(fd, &fsinfo) != 0) return 0;  // nothing known, so nothing refused
  const std::uint64_t held = static_cast<std::uint64_t>(old.st_blocks) * 512u;
  const std::uint64_t free = static_cast<std::uint64_t>(fsinfo.f_bavail) * fsinfo.f_frsize;
  return size > held && size - held > free ? ENOSPC : 0;
}

// Makes sure `size` bytes can be written into `fd` before its old bytes are touched: the file
// is extended to that size where the file system allows it, else the free space is checked.
// 0 or an errno value; on failure the file is as it was.
int reserve(int fd, std::uint64_t size, const struct stat& old) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    return EFBIG;
  }
  if (size == 0) return 0;
  int err = EINTR;
  while (err == EINTR) err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (err == EOPNOTSUPP || err == EINVAL || err == ENODEV) return check_room(fd, size, old);
  if (err != 0 && ::ftruncate(fd, old.st_size) != 0) return errno;
  return err;
}

// Rewrites a regular file through its own inode, so that its other names, its owner and its
// permission bits stay as they are.
void rewrite_in_place(const std::string& shown, const std::string& path, ByteView bytes, Sync sync) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("write", shown, errno);
  struct stat old {};
  if (::fstat(fd.get(), &old) != 0) fail("write", shown, errno);
  if (const int err = reserve(fd.get(), bytes.size(), old)) fail("write", shown, err);
  if (const int err = write_all(fd.get(), bytes)) fail_damaged(shown, err);
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) fail_damaged(shown, errno);
  if (sync == Sync::now && ::fsync(fd.get()) != 0) fail_damaged(shown, errno);
  if (const int err = fd.close_now()) fail_damaged(shown, err);
}

// Writes the temporary file completely; 0 or an errno value.
int fill_temp(Fd& fd, ByteView bytes, const struct stat* old, Sync sync) {
  if (old != nullptr) {
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return errno;
    // The group may differ from the one a new file gets (a set-group-ID folder).
    [[maybe_unused]] const int ignored = ::fchown(fd.get(), static_cast<uid_t>(-1), old->st_gid);
  } else if (::fchmod(fd.get(), NEW_FILE_MODE & ~current_umask()) != 0) {
    return errno;
  }
  if (const int err = write_all(fd.get(), bytes)) return err;
  if (sync == Sync::now && ::fsync(fd.get()) != 0) return errno;
  return fd.close_now();
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool is_refusal(int err) {
  return err == EACCES || err == EPERM;
}

// A temporary file beside `path`, renamed over it once complete. Gives false, having changed
// nothing, when the folder refuses the temporary file or the rename and `old` is an existing
// file that can be written in place instead.
bool replace_by_rename(const std::string& shown, const std::string& path, ByteView bytes,
                       const struct stat* old, Sync sync) {
  std::string temp_name = parent_of(path) + "/." + name_of(path) + ".XXXXXX";
  Fd fd(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    if (old != nullptr && is_refusal(errno)) return false;
    fail("write", shown, errno);
  }
  int err = fill_temp(fd, bytes, old, sync);
  if (err == 0 && ::rename(temp_name.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp_name.c_str());
    if (old != nullptr && is_refusal(err)) return false;
    fail("write", shown, err);
  }
  if (sync == Sync::now) sync_folder(parent_of(path));
  return true;
}

}  // namespace

Bytes read_whole_file(const std::string& path) {
  // Non-blocking open so a pipe without a writer gives no bytes instead of hanging.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail("read", path, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("read", path, errno);
  if (S_ISDIR(st.st_mode)) fail("read", path, EISDIR);
  Bytes data;
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("read", path, errno);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

void write_whole_file(const std::string& path, ByteView bytes, Sync sync) {
  if (path.empty()) fail("write", path, ENOENT);
  const std::string real = follow_links(path);
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    if (errno != ENOENT) fail("write", path, errno);
    replace_by_rename(path, real, bytes, nullptr, sync);
    return;
  }
  if (S_ISDIR(st.st_mode)) fail("write", path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    write_into_device(path, real, bytes);
    return;
  }
  // A new inode would part the file from its other names and take it from its owner.
  const bool replaceable = st.st_nlink == 1 && st.st_uid == ::geteuid();
  if (!replaceable || !replace_by_rename(path, real, bytes, &st, sync))
    rewrite_in_place(path, real, bytes, sync);
}

void make_folders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw Failure("Cannot create the folder \"" + path + "\": " + ec.message() + ".");
  if (!std::filesystem::is_directory(path, ec)) fail("create the folder", path, ENOTDIR);
}

void sync_written(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("write", folder, errno);
    // One flush of the whole file system: far cheaper than one per file on a busy disk.
#ifdef __linux__
  if (::syncfs(fd.get()) != 0) fail("write", folder, errno);
#else
  if (::fsync(fd.get()) != 0) fail("write", folder, errno);
#endif
}

}  // namespace quibor
