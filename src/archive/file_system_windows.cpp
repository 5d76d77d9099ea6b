// The file primitives on Windows: wide-character calls with paths converted from UTF-8, the
// system's errors turned into errno values.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "archive/file_system.h"
#include "archive/windows_text.h"

namespace quibor::platform {
namespace {

// Errors with no errno value of their own keep the system's number above this.
constexpr Error SYSTEM_ERROR_BASE = 0x10000;
// Another program holds the file open without letting us in.
constexpr Error IN_USE = EBUSY;
// While we hold a file open this way, other programs may still read, write, rename or delete it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile count in 32 bits, so larger buffers go through in pieces of at most 1
// GiB.
constexpr DWORD MAX_CHUNK = 1u << 30;

HANDLE handle_of(const File& file) {
  return reinterpret_cast<HANDLE>(file.handle());
}

// Several system errors fall together where callers need no difference. The errno chosen also
// steers code here: open_wide looks closer at ENOENT, and create_temp_beside tries again on
// EEXIST.
Error from_system(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return IN_USE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      // System error 1117 becomes 0x10000 + 1117, and error_text subtracts the base again to find
      // the system's own sentence.
      return SYSTEM_ERROR_BASE + static_cast<Error>(code & 0xffff);
  }
}

// Must run before any other system call, which could replace the stored error.
Error last_error() {
  return from_system(GetLastError());
}

// The system's own sentence for one of its errors, without the closing full stop.
std::string system_text(DWORD code) {
  // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the cast
  // of &text below. It must be released with LocalFree, after the copy is made.
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!wide.empty() &&
         (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' '))
    wide.pop_back();
  // No text was found for this code, so the number has to do.
  if (wide.empty()) return "Windows error " + std::to_string(code);
  return utf8_from_wide(wide);
}

// The absolute path: some of the system's calls refuse relative ones.
std::wstring absolute(const std::string& path) {
  const std::wstring wide = wide_from_utf8(path);
  // The first call gives the length with the closing zero, the second the length without it: for
  // "C:\a" need is 5 and got is 4.
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  // The path may have grown between the two calls, if the current folder changed; the path is then
  // used as given.
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  return full;
}

// The offset travels in two 32-bit halves: 0x100000005 becomes OffsetHigh 1 and Offset 5.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// ENOTDIR, as POSIX says it, where a missing path runs through a file that is no folder;
// Windows says "path not found" for both.
Error missing_or_not_folder(std::wstring path) {
  // Climbs towards the root until something exists. For "C:\a.txt\b\c", "C:\a.txt\b" is missing,
  // then "C:\a.txt" is found to be a file, which gives ENOTDIR. The path gets shorter each round,
  // so the loop ends.
  for (;;) {
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return ENOENT;
    path.resize(cut);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR;
  }
}

// The one place where files are opened here. `out` changes only on success, and the null security
// argument keeps child processes from inheriting the handle.
Error open_wide(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                File& out) {
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Taken before missing_or_not_folder, whose own calls would replace the system's last error.
    const Error err = last_error();
    return err == ENOENT ? missing_or_not_folder(path) : err;
  }
  out = File(reinterpret_cast<std::intptr_t>(h));
  return 0;
}

}  // namespace

std::string error_text(Error err) {
  // Numbers from the base up were made by from_system and hold a Windows code, not an errno value.
  if (err >= SYSTEM_ERROR_BASE) return system_text(static_cast<DWORD>(err - SYSTEM_ERROR_BASE));
  switch (err) {
    // The same words as on other systems, so a message reads alike everywhere.
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EPERM:
      return "Operation not permitted";
    case IN_USE:
      return "The file is open in another program";
    case EEXIST:
      return "File exists";
    case ENOSPC:
      return "No space left on device";
    case EISDIR:
      return "Is a directory";
    case ENOTDIR:
      return "Not a directory";
    case ENAMETOOLONG:
      return "File name too long";
    case EINVAL:
      return "Invalid argument";
    case ENOMEM:
      return "Cannot allocate memory";
    case EMFILE:
      return "Too many open files";
    case EPIPE:
      return "Broken pipe";
    case EIO:
      return "Input/output error";
    case EFBIG:
      return "File too large";
    case ELOOP:
      return "Too many levels of symbolic links";
    default:
      return std::strerror(err);
  }
}

File& File::operator=(File&& other) noexcept {
  // Moving a file onto itself must not close the handle it is to keep.
  if (this != &other) {
    if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = other.handle_;
    other.handle_ = INVALID;
  }
  return *this;
}

// An error of this close is lost; a caller that must know of it uses close().
File::~File() {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Error open_standard_input(File& out, bool& terminal) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  // The handle is null when the process was started without a standard input.
  if (in == INVALID_HANDLE_VALUE || in == nullptr) return EBADF;
  HANDLE copy = nullptr;
  // A duplicate, so closing `out` leaves the process's own standard input open.
  if (!DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return last_error();
  out = File(reinterpret_cast<std::intptr_t>(copy));
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, so a pipe or a redirected file gives false.
  terminal = GetConsoleMode(copy, &mode) != 0;
  return 0;
}

Error open_file(const std::string& path, Access access, File& out) {
  const std::wstring wide = wide_from_utf8(path);
  switch (access) {
    // Folders open too, so that reading one says what it is.
    case Access::read:
      // CreateFileW opens folders only with FILE_FLAG_BACKUP_SEMANTICS.
      return open_wide(wide, GENERIC_READ, SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, out);
    case Access::write:
      // Refused the same way for every user: an administrator could otherwise write it.
      if (const DWORD attributes = GetFileAttributesW(wide.c_str());
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return EACCES;
      // Others may read meanwhile, but a second writer is turned away, and if one already has the
      // file open this call fails with EBUSY.
      return open_wide(wide, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0, out);
    case Access::write_truncated: {
      if (const Error err = open_wide(wide, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0, out))
        return err;
      // The position is 0 just after opening, so SetEndOfFile cuts the file to nothing. Devices
      // and pipes have no end to set and are skipped.
      if (GetFileType(handle_of(out)) == FILE_TYPE_DISK && !SetEndOfFile(handle_of(out))) return last_error();
      return 0;
    }
    case Access::create_new:
      return open_wide(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       out);
  }
  return EINVAL;
}

Error create_temp_beside(const std::string& target, File& out, std::string& name) {
  // The colon counts as a separator for drive-relative paths: "C:a.txt" gives the folder "C:" and
  // the base "a.txt". The separator stays with the folder, so the parts can simply be joined.
  const std::size_t cut = target.find_last_of("/\\:");
  const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
  const std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
  // Makes the tag change between calls and attempts that fall within one clock tick.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long long tag = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                   (GetTickCount64() * 2654435761u) ^ ++counter;
    // Adding 1000000 and dropping the first digit keeps leading zeros: 42 becomes 1000042, then
    // "000042".
    const std::string digits = std::to_string(1000000u + tag % 1000000u).substr(1);
    name = folder + "." + base + ".quibor-" + digits;
    // CREATE_NEW makes the system itself refuse a name in use, so no separate check is needed.
    // Sharing delete lets the file be renamed or removed while it is open.
    const Error err = open_wide(wide_from_utf8(name), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, out);
    // Only a taken name is worth another try; success and other errors return at once.
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

Error status_of(const File& file, Status& out) {
  // Fields not filled in below keep their defaults: `ours` stays true and `group` 0.
  out = Status{};
  const DWORD type = GetFileType(handle_of(file));
  // Pipes and consoles have no file information to ask for, so they are reported as Kind::other
  // with size 0.
  if (type != FILE_TYPE_DISK) {
    out.kind = Kind::other;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_of(file), &info)) return last_error();
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.kind = folder ? Kind::folder : Kind::regular;
  // High and low halves joined: high 1 and low 0 make 4294967296 bytes.
  out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.links = info.nNumberOfLinks;
  out.identity = {info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  // Here the mode holds file attributes, not permission bits; copy_permissions reads them back.
  out.mode = info.dwFileAttributes;
  // The size stands in for the room on the disk, which is not asked for.
  out.allocated = out.size;
  // In units of 100 ns, unlike the POSIX nanoseconds, so these values compare only with others
  // from this system.
  out.modified =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  return 0;
}

Error status_of(const std::string& path, Status& out) {
  File file;
  const Error err =
      open_wide(wide_from_utf8(path), 0, SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, file);
  // A path that runs through a file comes back as ENOTDIR and is reported as an error, not as
  // missing.
  if (err == ENOENT) {
    out = Status{};
    return 0;
  }
  if (err != 0) return err;
  return status_of(file, out);
}

Error read_some(File& file, std::span<std::uint8_t> into, std::size_t& got) {
  DWORD n = 0;
  // One call reads at most MAX_CHUNK bytes, so a short read does not mean the end; only `got` of 0
  // does.
  const DWORD want = static_cast<DWORD>(into.size() < MAX_CHUNK ? into.size() : MAX_CHUNK);
  got = 0;
  if (!ReadFile(handle_of(file), into.data(), want, &n, nullptr)) {
    const DWORD code = GetLastError();
    // The writer of a pipe went away: the end of its bytes.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    return from_system(code);
  }
  got = n;
  return 0;
}

Error map_file(File& file, std::uint64_t size, Mapping& out) {
  if (size == 0 || size > SIZE_MAX) return EINVAL;
  // Maximum sizes of 0 make the section as large as the file; the view below then covers only the
  // first `size` bytes.
  HANDLE section = CreateFileMappingW(handle_of(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (section == nullptr) return last_error();
  const void* at = MapViewOfFile(section, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
  if (at == nullptr) {
    // The error is saved first, since CloseHandle may replace it.
    const Error err = last_error();
    CloseHandle(section);
    return err;
  }
  // Filled apart and moved in last, so a failure above leaves `out` as it was. From here the
  // Mapping owns both the view and the section.
  Mapping made;
  made.data_ = static_cast<const std::uint8_t*>(at);
  made.size_ = static_cast<std::size_t>(size);
  made.section_ = reinterpret_cast<std::intptr_t>(section);
  out = std::move(made);
  return 0;
}

// Resetting the fields lets this run again without harm, as the destructor does after a move.
void Mapping::release() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (section_ != File::INVALID) CloseHandle(reinterpret_cast<HANDLE>(section_));
  data_ = nullptr;
  size_ = 0;
  section_ = File::INVALID;
}

// Unlike pread, reading with an OVERLAPPED also moves the file's current position, so read_some
// after it goes on from there.
Error read_at(File& file, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    OVERLAPPED place = at(offset + done);
    const std::size_t left = into.size() - done;
    DWORD n = 0;
    if (!ReadFile(handle_of(file), into.data() + done,
                  static_cast<DWORD>(left < MAX_CHUNK ? left : MAX_CHUNK), &n, &place)) {
      // Starting at or past the end gives ERROR_HANDLE_EOF; it becomes EIO, the same answer as for
      // a file that ends partway.
      return GetLastError() == ERROR_HANDLE_EOF ? EIO : last_error();
    }
    if (n == 0) return EIO;
    done += n;
  }
  return 0;
}

// Writes at the current position, which each call moves on, in pieces of at most MAX_CHUNK bytes.
Error write_all(File& file, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    DWORD n = 0;
    if (!WriteFile(handle_of(file), bytes.data() + done,
                   static_cast<DWORD>(left < MAX_CHUNK ? left : MAX_CHUNK), &n, nullptr))
      return last_error();
    done += n;
  }
  return 0;
}

// Each piece gets its own offset, `offset` plus what is done. The current position moves along, so
// a write_all afterwards goes on behind these bytes.
Error write_at(File& file, std::uint64_t offset, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED place = at(offset + done);
    const std::size_t left = bytes.size() - done;
    DWORD n = 0;
    if (!WriteFile(handle_of(file), bytes.data() + done,
                   static_cast<DWORD>(left < MAX_CHUNK ? left : MAX_CHUNK), &n, &place))
      return last_error();
    done += n;
  }
  return 0;
}

Error set_size(File& file, std::uint64_t size) {
  LARGE_INTEGER place{};
  place.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends at the current position, so that has to move first. It stays at
  // `size` afterwards, where ftruncate on POSIX leaves it alone.
  if (!SetFilePointerEx(handle_of(file), place, nullptr, FILE_BEGIN)) return last_error();
  return SetEndOfFile(handle_of(file)) ? 0 : last_error();
}

// Claims the room on the disk without changing the file's size or bytes.
Error reserve(File& file, std::uint64_t size, const Status& old) {
  // Also keeps the call below from shrinking the file: an allocation size smaller than the file
  // would cut off its end.
  if (size <= old.size) return 0;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &room, sizeof room)) return 0;
  const Error err = last_error();
  return err == ENOSPC ? err : 0;  // other refusals: nothing known, so nothing refused
}

// FlushFileBuffers needs a handle opened for writing; one from Access::read is refused.
Error flush(File& file) {
  return FlushFileBuffers(handle_of(file)) ? 0 : last_error();
}

Error close(File& file) {
  if (!file.is_open()) return 0;
  const Error err = CloseHandle(handle_of(file)) ? 0 : last_error();
  file = File(File::INVALID);
  return err;
}

// New files take the folder's permissions, as the file they replace had them; a replaced file's
// hidden, system and archive attributes go to the new one.
Error copy_permissions(File& file, const Status* old) {
  if (old == nullptr) return 0;
  constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  // Attributes of 0 would mean "no change", so NORMAL stands for none. Read-only is not among
  // those kept: 0x21 (read-only and archive) becomes 0x20.
  basic.FileAttributes = (old->mode & KEPT) != 0 ? (old->mode & KEPT) : FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(handle_of(file), FileBasicInfo, &basic, sizeof basic);
  return 0;  // attributes are kept where the system lets us; the bytes matter
}

// MoveFileExW rather than ReplaceFileW: where the target cannot be replaced (another program
// holds it), ReplaceFileW may leave a file of its own behind; MoveFileExW changes nothing.
Error replace(const std::string& from, const std::string& to) {
  const std::wstring source = absolute(from);
  const std::wstring target = absolute(to);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // A read-only file is one the user asked us not to change.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  // WRITE_THROUGH returns only once the move is on the disk, so flush_folder has nothing left to
  // do. Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a
  // copy that readers could see half done.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : last_error();
}

Error may_write(const std::string& path) {
  // A missing file gives 0, and access rights are not looked at; opening the file reports those.
  const DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  return 0;
}

Error remove_file(const std::string& path) {
  // DeleteFileW refuses a read-only file (EACCES), and one that another program holds without
  // sharing delete (EBUSY).
  return DeleteFileW(wide_from_utf8(path).c_str()) ? 0 : last_error();
}

// Links on Windows are rare and the calls above follow them; the path stays as given.
Error follow_links(const std::string& path, std::string& out) {
  out = path;
  return 0;
}

// Flushing a whole volume needs an administrator, so each file is flushed as it is written.
const bool CAN_FLUSH_FILE_SYSTEM = false;
const bool MAPS_WHOLE_FILES = false;

// Empty because replace already waits for its move to reach the disk.
void flush_folder(const std::string&) {}

// Gives 0 without flushing anything, so callers must go by CAN_FLUSH_FILE_SYSTEM and flush each
// file themselves.
Error flush_file_system(const std::string&) {
  return 0;
}

}  // namespace quibor::platform
