#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

#include "host/dir_search.h"

namespace host::platform {
namespace {

// Ordinary files are regular files (after links) whose name does not start with a dot,
// the hidden files of Linux; read-only ones are included. No search takes a device.
bool Admits(SearchSet set, std::string_view name, mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return false;
  if (set == kAnyEntry) return true;
  return S_ISREG(mode) && !name.starts_with('.');
}

// What the folder's listing says an entry is, where that is what a look would say: not
// for a link, which a look follows, nor where the file system does not tell.
std::optional<mode_t> ListedKind(unsigned char type) {
  switch (type) {
    case DT_REG:
      return S_IFREG;
    case DT_DIR:
      return S_IFDIR;
    case DT_FIFO:
      return S_IFIFO;
    case DT_SOCK:
      return S_IFSOCK;
    case DT_CHR:
      return S_IFCHR;
    case DT_BLK:
      return S_IFBLK;
    default:
      return std::nullopt;
  }
}

uint32_t SaturatedSize(const struct stat& st) {
  constexpr auto kMax = std::numeric_limits<uint32_t>::max();
  if (st.st_size < 0) return 0;
  return static_cast<unsigned long long>(st.st_size) > kMax ? kMax : static_cast<uint32_t>(st.st_size);
}

}  // namespace

void ListEntries(const std::string& directory, SearchSet set, Sizes sizes,
                 const std::function<bool(std::string_view)>& wanted,
                 const std::function<void(std::string_view, uint32_t)>& found) {
  // The folder's entries read straight into a buffer on the stack: the library's
  // directory stream would take one from the heap, and growing the heap costs calls
  // of its own in a run that otherwise makes none for it.
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(dirent64) char buffer[32768];
  std::string path = directory;
  ssize_t got;
  while ((got = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      dirent64 entry;
      std::memcpy(&entry, buffer + at, std::min(sizeof entry, static_cast<size_t>(got - at)));
      const std::string_view name(buffer + at + offsetof(dirent64, d_name));
      at += entry.d_reclen;
      if (entry.d_reclen == 0) break;
      if (name == "." || name == ".." || !wanted(name)) continue;
      if (std::optional<mode_t> kind = ListedKind(entry.d_type); kind && sizes == Sizes::kNotNeeded) {
        if (Admits(set, name, *kind)) found(name, 0);
        continue;
      }
      path.resize(directory.size());
      path += name;
      struct stat st;
      bool known = ::stat(path.c_str(), &st) == 0 || (set == kAnyEntry && ::lstat(path.c_str(), &st) == 0);
      if (known && Admits(set, name, st.st_mode)) found(name, SaturatedSize(st));
    }
  }
  ::close(fd);
}

// A name has no other form on Linux.
void FindOtherName(const std::string& /*directory*/, std::string_view /*name*/, SearchSet /*set*/,
                   const std::function<void(std::string_view, uint32_t)>& /*found*/) {}

}  // namespace host::platform

namespace host {

std::vector<std::string> ImagesNamedBy(std::string_view word) {
  return {std::string(word)};
}

}  // namespace host
