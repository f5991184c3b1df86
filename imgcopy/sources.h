#pragma once
// What a source file is, told from its bytes and its name, and the C64 files it brings:
// an image of any kind, a T64 archive or a TAP file (their files whose shown names match a pattern,
// all without patterns), a P00-family container (by its extension and signature), a
// CVT container (.cvt and its signature), or else a plain host file: a program under its
// name upper-cased, or, for a lower-case type extension as IMGGET writes one (.prg .seq
// .usr .del), a file of that type under the name before it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/text/shown_text.h"
#include "containers/c64_file.h"

namespace imgcopy {

// One file a source brings, ready to be placed, or the reason it is passed by.
struct Incoming {
  std::string shown;  // its C64 name as a line shows it
  std::optional<containers::C64File> file;
  std::string passed_by;  // when there is no file: "skipped: the file was never closed"
  bool harmless = false;  // passed by without failing the run: a file shown again, directory art
  // The end of the line of a file copied: ", but block 17/3 was read with error 23",
  // ", but 3 of its 5 blocks are missing: ..."; fails when the source lacks part of it.
  std::string note;
  bool fails = false;
  bool host_relative = false;  // a plain host .rel file: only -r gives its record length
};

struct Source {
  std::vector<Incoming> files;
  std::string error;          // why the source cannot be read at all
  std::vector<bool> matched;  // for each -m pattern: true when it matched a file of this source
  // A host file that brings one file as itself: a plain file, a P00-family or CVT
  // container (an image or an archive brings its directory).
  bool one_file = false;
};

// The files of a source, from its host name (without folder) and its whole bytes.
Source ReadSource(std::string_view host_name, std::vector<uint8_t> bytes,
                  const std::vector<std::string>& patterns, const cbm::TextStyle& style = {});

}  // namespace imgcopy
