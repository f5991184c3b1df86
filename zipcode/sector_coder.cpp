#include "zipcode/sector_coder.h"

#include <algorithm>
#include <array>

#include "cbmdisk/layout/block.h"
#include "zipcode/format.h"

namespace zipcode {
namespace {

constexpr size_t kSector = cbm::kSectorSize;
constexpr size_t kShortestRun = 4;  // a triple is worth it from four bytes on

// The length of the run of equal bytes that starts at i.
size_t RunAt(const uint8_t* data, size_t i) {
  size_t run = 1;
  while (i + run < kSector && data[i + run] == data[i]) ++run;
  return run;
}

// The lowest byte value the sector does not hold; 256 when it holds them all.
unsigned AbsentValue(const uint8_t* data) {
  std::array<bool, 256> held{};
  for (size_t i = 0; i < kSector; ++i) held[data[i]] = true;
  return static_cast<unsigned>(std::find(held.begin(), held.end(), false) - held.begin());
}

}  // namespace

unsigned RunLengthDataLength(const uint8_t* data) {
  unsigned length = 0;
  for (size_t i = 0; i < kSector;) {
    size_t run = RunAt(data, i);
    length += static_cast<unsigned>(run >= kShortestRun ? 3 : run);
    i += run;
  }
  return length;
}

char EncodeSector(uint8_t track, uint8_t sector, const uint8_t* data, std::vector<uint8_t>& out) {
  if (RunAt(data, 0) == kSector) {
    out.insert(out.end(), {static_cast<uint8_t>(track | kFillBit), sector, data[0]});
    return kFillDigit;
  }
  unsigned length = RunLengthDataLength(data);
  // At most 253 bytes of data mean at most 253 runs, so some value is left out.
  unsigned escape = AbsentValue(data);
  if (length <= kMostRunLengthData && escape < 256) {
    auto e = static_cast<uint8_t>(escape);
    out.insert(out.end(),
               {static_cast<uint8_t>(track | kRunLengthBit), sector, static_cast<uint8_t>(length), e});
    for (size_t i = 0; i < kSector;) {
      size_t run = RunAt(data, i);
      if (run >= kShortestRun) {
        out.insert(out.end(), {e, static_cast<uint8_t>(run), data[i]});
      } else {
        out.insert(out.end(), run, data[i]);
      }
      i += run;
    }
    return kRunLengthDigit;
  }
  out.push_back(track);
  out.push_back(sector);
  out.insert(out.end(), data, data + kSector);
  return kRawDigit;
}

}  // namespace zipcode
