#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host/dir_search.h"

namespace host::platform {
namespace {

// Ordinary files are regular files (after links) whose name does not start with a dot,
// the hidden files of Linux; read-only ones are included. No search takes a device.
bool Admits(SearchSet set, std::string_view name, const struct stat& st) {
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return false;
  if (set == kAnyEntry) return true;
  return S_ISREG(st.st_mode) && !name.starts_with('.');
}

uint32_t SaturatedSize(const struct stat& st) {
  constexpr auto kMax = std::numeric_limits<uint32_t>::max();
  if (st.st_size < 0) return 0;
  return static_cast<unsigned long long>(st.st_size) > kMax ? kMax : static_cast<uint32_t>(st.st_size);
}

}  // namespace

void ListEntries(const std::string& directory, SearchSet set,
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
      path.resize(directory.size());
      path += name;
      struct stat st;
      bool known = ::stat(path.c_str(), &st) == 0 || (set == kAnyEntry && ::lstat(path.c_str(), &st) == 0);
      if (known && Admits(set, name, st)) found(name, SaturatedSize(st));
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
