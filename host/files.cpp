#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace host {
namespace {

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

std::string_view CutName(std::string_view name) {
  return name.substr(0, kMaxNameLength);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    regular_ = other.regular_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int TryOpenPath(const std::string& path, File& file) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ErrorNumberForPath(errno, path.c_str());
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return ErrorNumberFor(err);
  }
  if (IsReadOnly(st)) {
    ::close(fd);
    return kAccessDenied;
  }
  file = File();
  file.fd_ = fd;
  file.regular_ = S_ISREG(st.st_mode);
  return 0;
}

void OpenPath(const std::string& path, File& file, Site site) {
  if (int error = TryOpenPath(path, file); error != 0) FatalIoError(error, site);
}

int TryOpenExisting(std::string_view name, File& file) {
  return TryOpenPath(std::string(CutName(name)), file);
}

void OpenExisting(std::string_view name, File& file, Site site) {
  OpenPath(std::string(CutName(name)), file, site);
}

void CreateFile(std::string_view name, File& file, Site site) {
  std::string path(CutName(name));
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st))) {
    FatalIoError(kAccessDenied, site);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) FatalIoError(ErrorNumberForPath(errno, path.c_str()), site);
  file = File();
  file.fd_ = fd;
}

void Close(File& file, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site);
  int fd = file.fd_;
  file.fd_ = -1;
  // The descriptor is gone after close() whatever it returns, so EINTR is no failure.
  if (::close(fd) != 0 && errno != EINTR) FatalIoError(ErrorNumberFor(errno), site);
}

void Seek(File& file, uint32_t offset, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site);
  if (::lseek(file.fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    FatalIoError(ErrorNumberFor(errno), site);
  }
}

size_t ReadUpTo(File& file, void* buffer, size_t size, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(file.fd_, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FatalIoError(ErrorNumberFor(errno), site);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (file.regular_) break;  // short only at the end: no extra read to learn it
  }
  return done;
}

void ReadExact(File& file, void* buffer, size_t size, Site site) {
  if (ReadUpTo(file, buffer, size, site) != size) FatalIoError(kReadPastEnd, site);
}

void WriteExact(File& file, const void* data, size_t size, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site);
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(file.fd_, in, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      FatalIoError(ErrorNumberFor(errno), site);
    }
    if (n == 0) FatalIoError(kShortWrite, site);
    in += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace host
