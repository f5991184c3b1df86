/*
 * Finds the directory entries a pattern names and hands them out in a fixed order. FindFirst
 * splits the pattern, gathers every match from the platform's listing, sorts them and returns the
 * first through FindNext, which then steps through the stored list without reading the directory
 * again.
 */
#include "host/dir_search.h"

#include <algorithm>

#include "host/console.h"
#include "host/files.h"
#include "host/wildcard.h"

namespace host {

bool ComesBefore(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from $80 up sort behind ASCII.
    auto ua = static_cast<unsigned char>(UpperCaseByte(a[i]));
    auto ub = static_cast<unsigned char>(UpperCaseByte(b[i]));
    if (ua != ub) return ua < ub;
  }
  // Here one name is a prefix of the other, and the shorter goes first; "AB" and "ab" tie and fall
  // to their own bytes, "AB" first.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string_view DirectoryPart(std::string_view pattern) {
  size_t end = pattern.size();
  while (end > 0 && !EndsFolderPart(pattern[end - 1])) --end;
  return pattern.substr(0, end);
}

std::string_view NamePart(std::string_view pattern) {
  return pattern.substr(DirectoryPart(pattern).size());
}

bool DirSearch::FindFirst(std::string_view pattern, SearchSet set, FoundFile& found, Sizes sizes) {
  matches_.clear();
  next_ = 0;
  directory_ = DirectoryPart(pattern);
  std::string_view name_pattern = NamePart(pattern);
  auto add = [&](std::string_view name, uint32_t size) {
    matches_.push_back(Match{std::string(name), size});
  };
  if (!name_pattern.empty()) {
    // Letter case as the host's file system folds it.
    const std::string folded_pattern = CaseFoldedName(name_pattern);
    platform::ListEntries(
        directory_, set, sizes,
        [&](std::string_view name) { return WildcardMatch(folded_pattern, CaseFoldedName(name)); }, add);
    if (matches_.empty() && !HoldsWildcard(name_pattern)) {
      platform::FindOtherName(directory_, name_pattern, set, add);
    }
  }
  std::sort(matches_.begin(), matches_.end(),
            [](const Match& a, const Match& b) { return ComesBefore(a.name, b.name); });
  return FindNext(found);
}

std::optional<std::string> OneImageNamedBy(std::string_view word) {
  std::vector<std::string> images = ImagesNamedBy(word);
  if (images.size() > 1) {
    WriteErrorLine("ERROR: " + std::string(word) + " matches " + std::to_string(images.size()) +
                   " files; name one image");
  }
  // For an empty list ImagesNamedBy has already written the refusal, so nothing is added here.
  if (images.size() != 1) return std::nullopt;
  return std::move(images.front());
}

bool DirSearch::FindNext(FoundFile& found) {
  // At the end found keeps its former contents.
  if (next_ >= matches_.size()) return false;
  const Match& match = matches_[next_++];
  found.name = match.name;
  found.size = match.size;
  found.directory = directory_;
  return true;
}

}  // namespace host
