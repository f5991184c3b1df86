#pragma once
// What a check of an image or a tape archive found, as values: each finding the line
// IMGCHECK prints, a code word for its kind that stays the same from release to
// release (scripts and the JSON output key on it), and the block, track and entry it
// concerns where there is one. Problems put data at risk now or on the next write;
// notes are harmless, or how demos and games are built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/layout/geometry.h"

namespace report {

// The kinds of finding. A new kind gets a new value and a new word in the table of
// findings.cpp (and the JSON schema's list): a word, once out, never changes.
enum class FindingCode {
  kShortImage,           // the image lost its end
  kMapSectorLink,        // a map sector (or a D80's header) links elsewhere
  kMapSectorMark,        // a map sector lacks its mark ('D' $BB; a D80's 'C' and tracks)
  kDirectoryChain,       // the directory chain breaks
  kNeverClosed,          // a file never closed
  kCrossLink,            // a chain runs into another holder's block
  kBrokenChain,          // a chain breaks: no such block, a loop, past the end
  kHeldButFree,          // a held block the map calls free
  kTrackCount,           // a track's free count differs from its map
  kErrorInHeldBlock,     // an error byte in a block something holds
  kUnheldInUse,          // blocks in use that nothing holds
  kSharedFile,           // entries that show an earlier entry's file again
  kDirectoryArt,         // entries that start in the directory's own blocks
  kOnDirectoryTrack,     // a file stored on the directory track
  kBlockCount,           // an entry's count far from its chains' length
  kErrorInUnheldBlock,   // an error byte in a block nothing holds
  kNoFreeMap,            // tracks without a free map
  kSingleSided,          // a double-sided disk whose map says single-sided
  kHalfTracks,           // a G64 image whose half tracks hold data
  kTapeDataPastEnd,      // a tape entry whose data lies past the archive's end
  kTapeSharedData,       // tape entries whose data starts at one offset
  kTapeNotAFile,         // a tape entry of a type that is no file
  kTapeEndAddress,       // a tape entry whose end address disagrees with its data
  kTapeUsedEntries,      // a tape header whose used count is not the files'
  kTapWrongInBoth,       // a TAP block with bytes wrong in both copies
  kTapNoData,            // a TAP program header with no data block
  kTapDataLength,        // a TAP program's data block of another length than its header's
  kTapCutShort,          // a TAP file that ends before its pulse data's stated length
  kTapRepaired,          // a TAP block's bytes wrong in one copy, taken from the other
  kTapOneCopy,           // a TAP block of which one copy alone is on the tape
  kTapStrayBlock,        // a TAP block of no file
  kTapOtherHeader,       // a TAP header of a type no file has
  kTapEndOfTape,         // a TAP header that marks the end of the tape
  kTapPassedBy,          // TAP pulses of no block of the ROM's: another loader's, noise
  kNoSubdirectory,       // a partition that holds a header but is laid out as no sub-directory
  kOutsideSubdirectory,  // a sub-directory's file with a block outside its tracks
  kSeparatorArt,         // entries of no blocks at 0/0, separators of directory art
  kTapeDataCut,          // a tape entry whose data the archive's end cuts short
  kSideSector,           // a relative file's side sectors disagree with its layout or chain
};

// The stable word of a code: "held-but-free".
std::string_view CodeWord(FindingCode code);
// Every code, in the order of the enumeration.
std::vector<FindingCode> AllCodes();

struct Finding {
  FindingCode code;
  std::string text;  // the finding as IMGCHECK prints it, without the "Note: " of a note
  std::optional<cbm::Block> block;
  std::optional<uint8_t> track;   // a finding about a whole track (its first, for a run)
  std::optional<unsigned> entry;  // the entry it concerns, from 1
};

struct Findings {
  std::vector<Finding> problems;
  std::vector<Finding> notes;
};

// The line IMGCHECK prints for a problem, and for a note.
std::string ProblemLine(const Finding& finding);
std::string NoteLine(const Finding& finding);
// The last line of a check: "0 problems, 1 note.".
std::string CountsLine(const Findings& findings);

// "1 block" or "2 blocks".
std::string Counted(size_t n, std::string_view one, std::string_view many);

}  // namespace report
