/*
 * Words what the reader of a TAP image has already recorded as findings for the report; no pulses
 * are decoded here. CheckTap puts lost or disagreeing data among the problems, and what was
 * repaired, skipped or merely worth knowing among the notes. A cut-off image is told first among
 * the problems, then the recorded events follow in their own order, and the summary from
 * TapPassedBy closes the notes.
 */
#include "cbmdisk/access/image_file.h"
#include "cbmdisk/text/shown_text.h"
#include "report/check.h"

namespace report {
namespace {

using containers::TapEvent;

std::string Offset(uint64_t offset) {
  return "offset " + cbm::WithThousands(offset);
}

// Who a finding concerns: "NAME": or "A block at offset N".
std::string WhoseBlock(const containers::TapImage& tape, const containers::TapFinding& finding) {
  // A negative index means the block belongs to no file. It has to be tested before the cast
  // below, which would turn -1 into a huge index.
  if (finding.file < 0) return "The block at " + Offset(finding.offset);
  return TapFileName(tape.files[static_cast<size_t>(finding.file)]) + ": the block at " +
         Offset(finding.offset);
}

// The three optional fields stay empty because a tape finding tells its place in the text, as an
// offset.
Finding Of(FindingCode code, std::string text) {
  return {code, std::move(text), std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

std::string TapFileName(const containers::TapFile& file) {
  // DirSlot is handed a pointer to these bytes, so the local must outlive the call of Name().
  const cbm::DirEntry entry = file.Entry();
  return "\"" + cbm::ShownText(cbm::DirSlot{{}, entry.data()}.Name()) + "\"";
}

// Gives nothing when both counts are zero, so CheckTap adds no empty note. With 2 blocks of 1,500
// pulses in all and 1 pulse of noise the text is "Passed by: 2 blocks of another loader (1,500
// pulses) and 1 pulse of noise."
std::optional<Finding> TapPassedBy(const containers::TapImage& tape) {
  if (tape.other_blocks == 0 && tape.noise_pulses == 0) return std::nullopt;
  std::string text = "Passed by: ";
  if (tape.other_blocks > 0) {
    text += Counted(tape.other_blocks, "block", "blocks") + " of another loader (" +
            cbm::WithThousands(tape.other_pulses) + (tape.other_pulses == 1 ? " pulse)" : " pulses)");
    if (tape.noise_pulses > 0) text += " and ";
  }
  if (tape.noise_pulses > 0) {
    text +=
        cbm::WithThousands(tape.noise_pulses) + (tape.noise_pulses == 1 ? " pulse" : " pulses") + " of noise";
  }
  return Of(FindingCode::kTapPassedBy, text + ".");
}

Findings CheckTap(const containers::TapImage& tape) {
  Findings findings;
  // The two flags make one problem between them; when both are set, the shortfall against the
  // header's length is the one told.
  if (tape.cut_short || tape.last_pulse_cut) {
    findings.problems.push_back(Of(FindingCode::kTapCutShort,
                                   tape.cut_short ? "The pulse data ends before the " +
                                                        cbm::WithThousands(tape.stated_length) +
                                                        " bytes its header gives."
                                                  : "The last pulse's three bytes of length are cut off."));
  }
  for (const containers::TapFinding& finding : tape.findings) {
    const std::string who = WhoseBlock(tape, finding);
    // Needed by kNoData alone: its offset is the header's, so the "block at" wording of who would
    // not fit.
    const std::string name =
        finding.file >= 0 ? TapFileName(tape.files[static_cast<size_t>(finding.file)]) : std::string();
    // There is no default, so a new event needs its own case here or it goes unreported.
    switch (finding.event) {
      case TapEvent::kWrongInBoth:
        // A count of zero means that no single byte was found wrong, only the check byte, so the
        // text gives no number.
        findings.problems.push_back(
            Of(FindingCode::kTapWrongInBoth,
               who + (finding.count > 0
                          ? " has " + Counted(finding.count, "byte", "bytes") + " wrong in both copies."
                          : " reads in both copies, but its check byte disagrees.")));
        break;
      case TapEvent::kNoData:
        findings.problems.push_back(
            Of(FindingCode::kTapNoData,
               name + " has no data block after its header at " + Offset(finding.offset) + "."));
        break;
      case TapEvent::kLengthDiffers: {
        // Indexed without a test, so this event must come with a valid file index.
        const containers::TapFile& file = tape.files[static_cast<size_t>(finding.file)];
        // The end address is exclusive, and 0 stands for 0x10000, the top of memory: a start of
        // 0xC000 with end 0 gives 0x10000 - 0xC000 = 16384 bytes. Subtracting from a plain 0 would
        // give a wrong length.
        findings.problems.push_back(
            Of(FindingCode::kTapDataLength,
               who + " holds " + Counted(finding.count, "byte", "bytes") + "; its header gives " +
                   std::to_string((file.end == 0 ? 0x10000u : file.end) - file.start) + "."));
        break;
      }
      case TapEvent::kRepaired:
        findings.notes.push_back(
            Of(FindingCode::kTapRepaired, who + " has " + Counted(finding.count, "byte", "bytes") +
                                              " wrong in one copy, taken from the other."));
        break;
      case TapEvent::kOneCopy:
        findings.notes.push_back(Of(FindingCode::kTapOneCopy, who + " has one copy only."));
        break;
      case TapEvent::kStrayBlock:
        findings.notes.push_back(Of(FindingCode::kTapStrayBlock,
                                    "The block of " + Counted(finding.count, "byte", "bytes") + " at " +
                                        Offset(finding.offset) + " belongs to no file: passed by."));
        break;
      case TapEvent::kOtherHeader:
        // For this event count carries the header's type, not a number of bytes.
        findings.notes.push_back(Of(FindingCode::kTapOtherHeader,
                                    "The header at " + Offset(finding.offset) + " is of type " +
                                        std::to_string(finding.count) + ", which is no file's: passed by."));
        break;
      case TapEvent::kEndOfTape:
        findings.notes.push_back(Of(FindingCode::kTapEndOfTape, "The header at " + Offset(finding.offset) +
                                                                    " marks the end of the tape."));
        break;
    }
  }
  if (std::optional<Finding> passed = TapPassedBy(tape)) findings.notes.push_back(*passed);
  return findings;
}

}  // namespace report
