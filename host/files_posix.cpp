#include "host/console.h"
#include "host/files.h"
#include "host/files_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace host {
namespace {

constexpr Site kSiteLock{0x0002, 0x0031};
// How long a run waits for another's lock before it says so: 10 tries 50 ms apart.
constexpr int kQuietLockTries = 10;
constexpr useconds_t kLockTryMicroseconds = 50000;

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

int Fd(const File& file) {
  return static_cast<int>(file.handle);
}

void Adopt(File& file, std::string_view name, int fd, bool regular, off_t size = 0) {
  file = File();
  file.name = name;
  file.handle = fd;
  file.regular = regular;
  file.size = size > 0 ? static_cast<uint64_t>(size) : 0;
}

void RequireOpen(const File& file, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site, file.name);
}

// Opens name with flags and learns what it is; 0 or the error number. A directory is
// refused; so is a read-only file when writing was asked for.
int OpenChecked(std::string_view name, int flags, File& file) {
  std::string path(name);
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ErrorNumberForPath(errno, path.c_str());
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return ErrorNumberFor(err);
  }
  if (S_ISDIR(st.st_mode) || ((flags & O_ACCMODE) == O_RDWR && IsReadOnly(st))) {
    ::close(fd);
    return kAccessDenied;
  }
  Adopt(file, name, fd, S_ISREG(st.st_mode), st.st_size);
  file.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
  return 0;
}

}  // namespace

int TryOpenExisting(std::string_view name, File& file) {
  return OpenChecked(name, O_RDWR, file);
}

int TryOpenForReading(std::string_view name, File& file) {
  return OpenChecked(name, O_RDONLY, file);
}

void OpenForReading(std::string_view name, File& file, Site site) {
  if (int error = OpenChecked(name, O_RDONLY, file); error != 0) FatalIoError(error, site, name);
}

void CreateEmpty(std::string_view name, File& file, Site site) {
  std::string path(name);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || IsReadOnly(st))) FatalIoError(kAccessDenied, site, name);
  // Emptied only once it is locked: another run may still be writing it.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) FatalIoError(ErrorNumberForPath(errno, path.c_str()), site, name);
  // What stands under the name was learnt above; a new file is a regular one.
  bool regular = !exists || S_ISREG(st.st_mode);
  Adopt(file, name, fd, regular);
  LockFile(file, kExclusiveLock);
  // A named pipe or a device has nothing to empty, and refuses to be truncated.
  if (regular && ::ftruncate(fd, 0) != 0) FatalIoError(ErrorNumberFor(errno), site, name);
}

void LockFile(const File& file, LockKind kind) {
  if (!file.IsOpen()) return;
  const int operation = kind == kExclusiveLock ? LOCK_EX : LOCK_SH;
  // At once when no other run holds the image; else a few tries over half a second,
  // then a notice, and the wait goes on until the other run lets go.
  for (int tries = 0;; ++tries) {
    const bool blocking = tries > kQuietLockTries;
    if (::flock(Fd(file), operation | (blocking ? 0 : LOCK_NB)) == 0) return;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      if (tries < kQuietLockTries) {
        ::usleep(kLockTryMicroseconds);
      } else {
        WriteNotice(LockWaitNotice(file.name));
      }
      continue;
    }
    // Only a file system that keeps no locks at all lets the run go on unlocked; any
    // other failure ends it before anything is written.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return;
    FatalIoError(ErrorNumberFor(errno), kSiteLock, file.name);
  }
}

bool OpenForLocking(std::string_view name, File& file) {
  std::string path(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  Adopt(file, name, fd, false);
  return true;
}

bool MoveToName(std::string_view from, std::string_view to, bool replace, Site site) {
  std::string source(from);
  std::string target(to);
  if (replace) {
    if (::rename(source.c_str(), target.c_str()) != 0) FatalIoError(ErrorNumberFor(errno), site, to);
    return true;
  }
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#else
  errno = ENOSYS;  // a C library without the call (the web page's): the two steps below
#endif
  // A file system that cannot rename without replacing: a second link, then the
  // first one removed.
  if (errno != EINVAL && errno != ENOSYS) FatalIoError(ErrorNumberFor(errno), site, to);
  if (::link(source.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return false;
    FatalIoError(ErrorNumberFor(errno), site, to);
  }
  if (::unlink(source.c_str()) != 0) FatalIoError(ErrorNumberFor(errno), site, from);
  return true;
}

void Close(File& file, Site site) {
  RequireOpen(file, site);
  int fd = Fd(file);
  file.handle = File::kNone;
  // The descriptor is gone after close() whatever it returns, so EINTR is no failure.
  if (::close(fd) != 0 && errno != EINTR) FatalIoError(ErrorNumberFor(errno), site, file.name);
}

void SyncData(const File& file, Site site) {
  RequireOpen(file, site);
  while (::fdatasync(Fd(file)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) return;  // a file that keeps no data of its own
    FatalIoError(ErrorNumberFor(errno), site, file.name);
  }
}

void Seek(File& file, uint32_t offset, Site site) {
  RequireOpen(file, site);
  if (::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) < 0)
    FatalIoError(ErrorNumberFor(errno), site, file.name);
}

namespace platform {

int TryCreateNew(std::string_view name, File& file) {
  std::string path(name);
  // O_EXCL also refuses a symbolic link, dangling or not, without following it.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? kFileExistsError : ErrorNumberForPath(errno, path.c_str());
  Adopt(file, name, fd, true);
  return 0;
}

void SyncFolder(const std::string& folder, Site site) {
  const std::string path = folder.empty() ? "." : folder;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FatalIoError(ErrorNumberForPath(errno, path.c_str()), site, folder);
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) break;  // a folder that keeps nothing to sync
    int err = errno;
    ::close(fd);
    FatalIoError(ErrorNumberFor(err), site, folder);
  }
  ::close(fd);
}

namespace {
// A stop that lands while the list changes waits for the change's end: the handler
// only notes it, and the change's end raises it again. No system call is made for it.
volatile std::sig_atomic_t g_changing = 0;
volatile std::sig_atomic_t g_deferred = 0;
int g_depth = 0;
}  // namespace

void BeginListChange() {
  ++g_depth;
  g_changing = 1;
}

void EndListChange() {
  if (--g_depth > 0) return;
  g_changing = 0;
  if (int signal = g_deferred; signal != 0) {
    g_deferred = 0;
    ::raise(signal);
  }
}

bool DeferStop(int signal) {
  if (g_changing == 0) return false;
  g_deferred = signal;
  return true;
}

// A signal handler removes the files: it interrupts the one thread, never inside a
// change, which holds the signals back.
void BeginListRemoval() {}
void EndListRemoval() {}

void CloseQuietly(const File& file) {
  ::close(Fd(file));
}

void RemoveFile(const char* name) {
  ::unlink(name);
}

long long ReadSome(const File& file, void* buffer, size_t size, const uint64_t* offset) {
  for (;;) {
    ssize_t n = offset != nullptr ? ::pread(Fd(file), buffer, size, static_cast<off_t>(*offset))
                                  : ::read(Fd(file), buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -1 - ErrorNumberFor(errno);
  }
}

long long WriteSome(const File& file, const void* data, size_t size, const uint64_t* offset) {
  for (;;) {
    ssize_t n = offset != nullptr ? ::pwrite(Fd(file), data, size, static_cast<off_t>(*offset))
                                  : ::write(Fd(file), data, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -1 - ErrorNumberFor(errno);
  }
}

}  // namespace platform

const char kFolderSeparator = '/';

bool EndsFolderPart(char c) {
  return c == '/';
}

bool IsReservedInFileName(char c) {
  return c == '/';
}

std::string SafeFileName(std::string name) {
  std::replace_if(name.begin(), name.end(), IsReservedInFileName, '_');
  return name;
}

std::string CaseFoldedName(std::string_view name) {
  return std::string(name);
}

bool IsDevice(std::string_view name) {
  struct stat st;
  return ::stat(std::string(name).c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

NameUse UseOfName(std::string_view name) {
  struct stat st;
  if (::lstat(std::string(name).c_str(), &st) != 0) return NameUse::kFree;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? NameUse::kDevice : NameUse::kTaken;
}

bool IsFolder(std::string_view name) {
  struct stat st;
  return ::stat(std::string(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(std::string_view name) {
  struct stat st;
  return ::lstat(std::string(name).c_str(), &st) == 0;
}

bool SameFileAsAny(std::string_view name, std::span<const std::string> others) {
  struct stat st;
  if (::stat(std::string(name).c_str(), &st) != 0) return false;
  for (const std::string& other : others) {
    struct stat so;
    if (::stat(other.c_str(), &so) == 0 && so.st_dev == st.st_dev && so.st_ino == st.st_ino) return true;
  }
  return false;
}

std::optional<std::string> UnstorableNameRefusal(const std::string& /*name*/) {
  return std::nullopt;  // Linux stores every byte but '/' and NUL, and a path holds no NUL
}

}  // namespace host
