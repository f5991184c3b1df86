#pragma once
// What a file of an image becomes on the host, for IMGGET and the web page alike: the
// name it is saved under, whether it goes out as the C64 loads it or in its container
// (a GEOS file always as CVT, any other with -p in its P00-family one), and why an
// entry is passed by.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/text/shown_text.h"
#include "containers/c64_file.h"

namespace containers {

// A shown name made a file name that works on both hosts: / \ : * ? " < > | and
// control characters become '_', and so do leading blanks and dots (no name begins
// with a dot, hidden on Linux), trailing blanks and trailing dots; an empty name, "."
// and ".." become "_".
std::string PortableName(std::string_view shown);

// The host file name of an entry: its shown name (in the console's style, Unicode in a
// UTF-8 locale) made portable, then "." and the type in lower case when it holds no
// '.'. It never names anything outside the folder, nor a device.
std::string HostName(const cbm::DirSlot& entry, cbm::TextStyle style = {});

// The shown name made portable, without a type added: a container's extension says
// what it is.
std::string ContainerBase(const cbm::DirSlot& entry, cbm::TextStyle style);

// A GEOS file, read with its info block (and record block): it goes out as CVT.
bool IsGeosFile(const C64File& file);

// The end of the line of a separator entry (of no blocks, at 0/0), passed by: there
// is no file to save.
inline constexpr std::string_view kSeparatorPassedBy = "directory art: no file";

// How an entry of an image is saved. An entry with a reason is passed by; a file read
// as GEOS, or any file when containers are asked for, goes out in its container.
struct EntrySave {
  std::string passed_by;  // "a partition is an area of the disk, not a file", ...
  bool container = false;
  FileFromImage read;  // the file, when it is saved
};
EntrySave SaveOfEntry(const cbm::MemoryDisk& image, const cbm::DirSlot& entry, bool containers);

// The names given in one run: names that meet (art entries, shifted letters, letter
// case on a host that ignores it) get " (2)", " (3)", ... before the extension, in
// directory order.
class SaveNames {
 public:
  std::string Unique(const std::string& name);
  bool Given(const std::string& name) const;
  void Give(const std::string& name);
  // A container's name, NAME.P00 or the first of .P01 to .P99 that was not given in
  // this run and that take accepts (IMGGET's creates the file, so that a container
  // never replaces one); none when every number is refused.
  std::optional<std::string> Numbered(const std::string& base, uint8_t type,
                                      const std::function<bool(const std::string&)>& take);

 private:
  std::set<std::string> given_;
};

// The first entry saved from each chain start: an entry with no blocks that starts
// where an earlier saved one does is that file shown again (directory art), saved
// once.
class SavedStarts {
 public:
  // The quoted name and the number of the entry saved from the same start.
  std::optional<std::pair<std::string, unsigned>> SameFileAs(const cbm::MemoryDisk& image,
                                                             const cbm::DirSlot& entry) const;
  void Saved(const cbm::MemoryDisk& image, const cbm::DirSlot& entry, const std::string& quoted,
             unsigned number);

 private:
  std::map<uint16_t, std::pair<std::string, unsigned>> saved_;
};

}  // namespace containers
