/*
 * Turns finding codes and findings into the stable words and the printed lines that the text
 * output and the JSON share. One table pairs each code with its word, and both the lookup of a
 * word and the list of codes read it, so a new code needs a row here to appear in either. The line
 * functions build on the finding's own text and on one counting helper; nothing keeps state
 * between calls.
 */
#include "report/findings.h"

#include <utility>

namespace report {
namespace {

// Each code's word, in the order of the enumeration.
constexpr std::pair<FindingCode, std::string_view> kCodeWords[] = {
    {FindingCode::kShortImage, "short-image"},
    {FindingCode::kMapSectorLink, "map-sector-link"},
    {FindingCode::kMapSectorMark, "map-sector-mark"},
    {FindingCode::kDirectoryChain, "directory-chain"},
    {FindingCode::kNeverClosed, "never-closed"},
    {FindingCode::kCrossLink, "cross-link"},
    {FindingCode::kBrokenChain, "broken-chain"},
    {FindingCode::kHeldButFree, "held-but-free"},
    {FindingCode::kTrackCount, "track-count"},
    {FindingCode::kErrorInHeldBlock, "error-in-held-block"},
    {FindingCode::kUnheldInUse, "unheld-in-use"},
    {FindingCode::kSharedFile, "shared-file"},
    {FindingCode::kDirectoryArt, "directory-art"},
    {FindingCode::kOnDirectoryTrack, "on-directory-track"},
    {FindingCode::kBlockCount, "block-count"},
    {FindingCode::kErrorInUnheldBlock, "error-in-unheld-block"},
    {FindingCode::kNoFreeMap, "no-free-map"},
    {FindingCode::kSingleSided, "single-sided"},
    {FindingCode::kHalfTracks, "half-tracks"},
    {FindingCode::kTapeDataPastEnd, "tape-data-past-end"},
    {FindingCode::kTapeSharedData, "tape-shared-data"},
    {FindingCode::kTapeNotAFile, "tape-not-a-file"},
    {FindingCode::kTapeEndAddress, "tape-end-address"},
    {FindingCode::kTapeUsedEntries, "tape-used-entries"},
    {FindingCode::kTapWrongInBoth, "tap-wrong-in-both"},
    {FindingCode::kTapNoData, "tap-no-data"},
    {FindingCode::kTapDataLength, "tap-data-length"},
    {FindingCode::kTapCutShort, "tap-cut-short"},
    {FindingCode::kTapRepaired, "tap-repaired"},
    {FindingCode::kTapOneCopy, "tap-one-copy"},
    {FindingCode::kTapStrayBlock, "tap-stray-block"},
    {FindingCode::kTapOtherHeader, "tap-other-header"},
    {FindingCode::kTapEndOfTape, "tap-end-of-tape"},
    {FindingCode::kTapPassedBy, "tap-passed-by"},
    {FindingCode::kNoSubdirectory, "no-subdirectory"},
    {FindingCode::kOutsideSubdirectory, "outside-subdirectory"},
    {FindingCode::kSeparatorArt, "separator-art"},
    {FindingCode::kTapeDataCut, "tape-data-cut"},
    {FindingCode::kSideSector, "side-sector"},
};

}  // namespace

// Searches the table row by row. A code without a row comes out as "unknown" instead of failing,
// so a forgotten row shows only in the output.
std::string_view CodeWord(FindingCode code) {
  for (const auto& [known, word] : kCodeWords) {
    if (known == code) return word;
  }
  return "unknown";
}

// Read from the table's rows, so a code without a row is missing here too.
std::vector<FindingCode> AllCodes() {
  std::vector<FindingCode> codes;
  for (const auto& [code, word] : kCodeWords) codes.push_back(code);
  return codes;
}

std::string ProblemLine(const Finding& finding) {
  return finding.text;
}

// ListingLines puts the same prefix before a listing's notes, which are plain strings there, so
// the two must change together to stay alike.
std::string NoteLine(const Finding& finding) {
  return "Note: " + finding.text;
}

// Only exactly 1 takes the singular: 0 gives "0 problems", as 2 gives "2 problems".
std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string CountsLine(const Findings& findings) {
  return Counted(findings.problems.size(), "problem", "problems") + ", " +
         Counted(findings.notes.size(), "note", "notes") + ".";
}

}  // namespace report
