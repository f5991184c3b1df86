#pragma once
// IMGCOPY's command line after the target image, as the steps of a run in their order:
// sources to copy, separators and aliases to add, each with the options that stand
// for it.
//   -n NAME, -t TYPE, -r N, -L   the next host file: its C64 name, its type (prg, seq,
//                                usr, rel, del), a REL file's record length, locked;
//                                -t and -L also give the next separator or alias
//   --track T                    the next file starts on track T
//   --interleave N, --new-track  every file from here to the end of the line: its
//                                blocks N sectors apart within a track, or each on
//                                a track of its own
//   --separator NAME             an entry of no blocks (first block 0/0), DEL unless -t
//   --alias NAME=EXISTING        a second entry for a file already on the disk
//   --                           every word after it is a source
// The same options may stand before the image, where they hold from the first step.
// Names are typed as every tool takes them (typed_text.h); '=' in an alias's name is
// typed \x3D.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace imgcopy {

// How the blocks of a file are placed.
struct PlacementAsked {
  std::optional<unsigned> interleave;  // none: the kind's usual order
  bool new_track = false;              // the file starts on a track no other file uses
  std::optional<unsigned> track;       // the track its first block is taken from
};

// What the options before a step give its entry.
struct EntryOptions {
  std::optional<std::string> name;  // the C64 name's bytes (a host file's)
  std::optional<uint8_t> type;      // DEL to REL
  std::optional<unsigned> record_length;
  bool locked = false;
  bool Any() const { return name || type || record_length || locked; }
};

struct Step {
  // What a step adds: a source's files, a separator line, or a second entry for a file.
  enum class Action { kCopy, kSeparator, kAlias };
  Action action = Action::kCopy;
  std::string word;      // a source's word, or the name as typed
  std::string name;      // a separator's or an alias's name, its bytes
  std::string existing;  // an alias's file, as typed
  EntryOptions entry;
  PlacementAsked placement;
};

struct Requests {
  std::vector<Step> steps;
  std::string error;  // a command line that cannot be run: nothing is written
};

// The option words IMGCOPY takes among its sources (and with -q, -f and -m before the
// image), each with a value or not.
bool IsStepOption(std::string_view word);

// The steps of the words after the image, given the options that stood before it in
// their order (each with its value, or empty).
Requests ReadRequests(const std::vector<std::pair<std::string, std::string>>& front,
                      const std::vector<std::string>& words, bool glyphs);

// The type a -t value names (prg, seq, usr, rel, del in any case), or none.
std::optional<uint8_t> TypeNamed(std::string_view value);

}  // namespace imgcopy
