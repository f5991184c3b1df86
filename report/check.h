#pragma once
// The check of an image: its directory and every chain walked and compared with every
// map of its kind and its error bytes; and the check of a T64 tape archive's
// directory against its bytes. IMGCHECK prints the findings, the web page shows them,
// and both write them as JSON (check_json.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/text/shown_text.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "report/findings.h"

namespace report {

// The findings of an image that holds a directory, from what holds its blocks; errors
// are its error bytes, one per block, where it has them; names shown in the style.
// Problems first, each list in the order the walk met them.
Findings CheckImage(const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                    const std::vector<uint8_t>& errors = {}, const cbm::TextStyle& style = {});

// The lines that say what a repair of the map did, one per kind of change.
std::vector<std::string> RepairLines(const cbm::MapRepair& repair);

// The note of a G64 image whose half tracks hold data that no reader takes.
Finding HalfTracksNote();

// The findings of a T64 archive read: problems where a file's data cannot be what its
// entry says (an offset past the end, two entries on the same data), notes where the
// header or an entry is merely wrong in a way the readers work around.
Findings CheckTape(const containers::T64Archive& archive);

// The findings of a TAP file read: problems where a file's bytes are not all there
// (wrong in both copies of a block, a data block missing or of another length, the
// pulse data cut short), notes for what the reader mended or passed by (bytes taken
// from a block's other copy, a block of one copy, blocks of no file, another loader's
// pulses and noise).
Findings CheckTap(const containers::TapImage& tape);
// The note of the pulses a TAP reader passed by, when there are any.
std::optional<Finding> TapPassedBy(const containers::TapImage& tape);
// A TAP file's name as the findings show it: "NAME" in quotes.
std::string TapFileName(const containers::TapFile& file);

}  // namespace report
