#pragma once
// Directory search: the matches of a name or pattern, one after another.
//
// The pattern is split behind its last folder separator ('/' on Linux; '\', '/' and a
// drive's ':' on Windows) into the directory searched (the current one when there is
// none) and the name part, matched by WildcardMatch against every entry's own name.
// Matches come in ascending byte order of their upper-cased names, ties by the names'
// own bytes. Letter case is folded as the host's file system folds it: ASCII letters
// on Linux, every letter on Windows. A name without wildcards that matches no entry's
// own name may still name one: on Windows by its 8.3 short name, which a pattern never
// matches.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a search takes.
enum SearchSet {
  kOrdinaryFiles,  // regular files, not hidden; read-only ones too
  kAnyEntry,       // every entry but devices, hidden ones and directories too
};

// Whether a search learns each match's size. A tool that learns it when it opens the
// file needs none: on Linux the folder's listing then tells most entries' kinds
// without a look at each (a link, or a file system whose listing does not tell, still
// takes one).
enum class Sizes { kLearnt, kNotNeeded };

struct FoundFile {
  std::string name;       // the entry's own name, without directory part
  uint32_t size = 0;      // in bytes, saturating at 4294967295; 0 when not needed
  std::string directory;  // the directory part of the pattern, '/' included, or empty

  // The path by which the found file is opened: in the directory where it was found.
  std::string Path() const { return directory + name; }
};

class DirSearch {
 public:
  // True and the first match in found; false for none. A directory that does not
  // exist or cannot be read gives no match. The pattern is used whole.
  [[nodiscard]] bool FindFirst(std::string_view pattern, SearchSet set, FoundFile& found,
                               Sizes sizes = Sizes::kLearnt);
  // True and the next match in found; false when there are no more.
  [[nodiscard]] bool FindNext(FoundFile& found);

 private:
  struct Match {
    std::string name;
    uint32_t size;
  };
  std::string directory_;
  std::vector<Match> matches_;
  size_t next_ = 0;
};

// The order of matches: ascending upper-cased names; names equal but for case by
// their own bytes, so the order never depends on the order of the directory listing.
bool ComesBefore(std::string_view a, std::string_view b);

// The directory part of a pattern (its separator included) and its name part.
std::string_view DirectoryPart(std::string_view pattern);
std::string_view NamePart(std::string_view pattern);

// The images a tool's image word names, or none after the line that refuses it. On
// Linux the shell has expanded every pattern already: a word names itself. On Windows,
// whose shell leaves patterns to the program, a word whose name part holds '*' or '?'
// stands for the ordinary files it matches, in the search's order ("ERROR: No file
// matches WORD" when there are none), and a device's name is refused as no image.
std::vector<std::string> ImagesNamedBy(std::string_view word);
// The same for a tool that takes one image: a pattern must match exactly one.
std::optional<std::string> OneImageNamedBy(std::string_view word);

namespace platform {
// Calls found(name, size) for every entry of a directory ("" for the current one)
// whose name is wanted and that the set admits ("." and ".." never); a
// directory that cannot be read gives none. Only wanted names are looked at further.
void ListEntries(const std::string& directory, SearchSet set, Sizes sizes,
                 const std::function<bool(std::string_view)>& wanted,
                 const std::function<void(std::string_view, uint32_t)>& found);
// Calls found(name, size) with the entry's own name when a name without wildcards,
// which matched no entry's own name, names an entry of the set all the same (on
// Windows by its short name); a device never.
void FindOtherName(const std::string& directory, std::string_view name, SearchSet set,
                   const std::function<void(std::string_view, uint32_t)>& found);
}  // namespace platform

}  // namespace host
