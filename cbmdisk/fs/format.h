#pragma once
// A freshly formatted disk: every sector zero but the header, the maps and the first
// directory sector. The BAM links to 18/1, marks every sector free but 18/0 and 18/1, and holds
// the disk name, the id and the DOS type "2A".

#include <cstdint>
#include <string_view>
#include <vector>

#include "cbmdisk/layout/kind.h"

namespace cbm {

// The disk name and the id as typed (typed_text.h: letters a-z the capitals, \xHH any
// byte), the name cut to 16 bytes and padded with $A0, the id cut or padded with '0'
// to 2 bytes.
std::vector<uint8_t> FormattedImage(std::string_view disk_name, std::string_view id);
// The same for a kind: a 40-track D64 with its map of tracks 36 to 40 at $C0, a D71
// with track 53 in use, a D81 with 40/0 to 40/3 in use, a D80 or D82 with 39/0, 39/1 and
// its map sectors on track 38 in use. Every byte no layout fixes is 0.
std::vector<uint8_t> FormattedImage(const Kind& kind, std::string_view disk_name, std::string_view id);

}  // namespace cbm
