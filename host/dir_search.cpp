#include "host/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <limits>

#include "host/files.h"
#include "host/wildcard.h"

namespace host {
namespace {

bool Admits(uint8_t attributes, std::string_view name, const struct stat& st) {
  if (attributes == kAnyEntry) return true;
  return S_ISREG(st.st_mode) && !name.starts_with('.');
}

uint32_t SaturatedSize(const struct stat& st) {
  constexpr auto kMax = std::numeric_limits<uint32_t>::max();
  if (st.st_size < 0) return 0;
  return static_cast<unsigned long long>(st.st_size) > kMax ? kMax : static_cast<uint32_t>(st.st_size);
}

// Ascending upper-cased names, ties by the names' own bytes.
bool SearchOrder(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ua = static_cast<unsigned char>(UpperCaseByte(a[i]));
    auto ub = static_cast<unsigned char>(UpperCaseByte(b[i]));
    if (ua != ub) return ua < ub;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

std::string_view DirectoryPart(std::string_view pattern) {
  size_t slash = pattern.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : pattern.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view pattern) {
  return pattern.substr(DirectoryPart(pattern).size());
}

int DirSearch::FindFirst(std::string_view pattern, uint8_t attributes, FoundFile& found) {
  matches_.clear();
  next_ = 0;
  directory_ = DirectoryPart(pattern);
  std::string_view name_pattern = NamePart(pattern);
  if (!name_pattern.empty()) {
    if (DIR* dir = ::opendir(directory_.empty() ? "." : directory_.c_str())) {
      std::string path = directory_;
      while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !WildcardMatch(name_pattern, name)) continue;
        path.resize(directory_.size());
        path += name;
        struct stat st;
        bool known =
            ::stat(path.c_str(), &st) == 0 || (attributes == kAnyEntry && ::lstat(path.c_str(), &st) == 0);
        if (!known || !Admits(attributes, name, st)) continue;
        matches_.push_back(Match{std::string(name), SaturatedSize(st)});
      }
      ::closedir(dir);
    }
  }
  std::sort(matches_.begin(), matches_.end(),
            [](const Match& a, const Match& b) { return SearchOrder(a.name, b.name); });
  return FindNext(found);
}

int DirSearch::FindNext(FoundFile& found) {
  if (next_ >= matches_.size()) return kNoMoreFiles;
  const Match& match = matches_[next_++];
  found.name = match.name;
  found.size = match.size;
  found.directory = directory_;
  return 0;
}

}  // namespace host
