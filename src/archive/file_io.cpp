#include "archive/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace quibor {
namespace {

constexpr int MAX_LINK_DEPTH = 40;
constexpr int TEMP_NAME_ATTEMPTS = 100;
constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the umask when the file is created

[[noreturn]] void fail(const std::string& verb, const std::string& path, int err) {
  throw FileError("Cannot " + verb + " \"" + path + "\": " + std::strerror(err) + ".");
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
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that symbolic links lead to, which need not exist yet.
std::string follow_links(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) fail("follow the link", path, errno);
    target.resize(static_cast<std::size_t>(n));
    current = (!target.empty() && target[0] == '/') ? target : parent_of(current) + "/" + target;
  }
  fail("follow the link", path, ELOOP);
}

// Devices and pipes cannot be replaced by a rename; they get the bytes written into them.
void write_in_place(const std::string& shown, const std::string& path, ByteView bytes) {
  // Non-blocking open so a pipe without a reader fails instead of hanging.
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail("write", shown, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (const int err = write_all(fd.get(), bytes)) fail("write", shown, err);
  if (const int err = fd.close_now()) fail("write", shown, err);
}

// Creates a new, empty file beside `path` with a unique name; gives its descriptor and name.
int create_temp_beside(const std::string& shown, const std::string& path, std::string& temp_name) {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(::getpid()));
  const std::string prefix = parent_of(path) + "/." + name_of(path) + ".";
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
    temp_name = prefix;
    for (int i = 0; i < 6; ++i) temp_name += LETTERS[random() % (sizeof(LETTERS) - 1)];
    const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    if (fd >= 0) return fd;
    if (errno != EEXIST) fail("write", shown, errno);
  }
  fail("write", shown, EEXIST);
}

// Writes the temporary file completely; 0 or an errno value.
int fill_temp(Fd& fd, ByteView bytes, const struct stat* old) {
  if (old != nullptr) {
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return errno;
    // Best effort: only a privileged writer can hand the file back to its owner.
    [[maybe_unused]] const int ignored = ::fchown(fd.get(), old->st_uid, old->st_gid);
  }
  if (const int err = write_all(fd.get(), bytes)) return err;
  if (::fsync(fd.get()) != 0) return errno;
  return fd.close_now();
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void replace_by_rename(const std::string& shown, const std::string& path, ByteView bytes,
                       const struct stat* old) {
  std::string temp_name;
  Fd fd(create_temp_beside(shown, path, temp_name));
  int err = fill_temp(fd, bytes, old);
  if (err == 0 && ::rename(temp_name.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp_name.c_str());
    fail("write", shown, err);
  }
  sync_folder(parent_of(path));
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

void write_file_atomic(const std::string& path, ByteView bytes) {
  if (path.empty()) fail("write", path, ENOENT);
  const std::string real = follow_links(path);
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    if (errno != ENOENT) fail("write", path, errno);
    replace_by_rename(path, real, bytes, nullptr);
    return;
  }
  if (S_ISDIR(st.st_mode)) fail("write", path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    write_in_place(path, real, bytes);
    return;
  }
  replace_by_rename(path, real, bytes, &st);
}

void make_folders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw FileError("Cannot create the folder \"" + path + "\": " + ec.message() + ".");
  if (!std::filesystem::is_directory(path, ec)) fail("create the folder", path, ENOTDIR);
}

}  // namespace quibor
