// Fuzz target: any bytes as a TAP file (the header put in front when they lack the
// signature: the first byte's low bit the version, the rest the pulses), read into its
// files. Every finding lies within the file and names a file that exists; every whole
// file the tape can hold, written as a TAP again and read back, comes back the same
// with nothing to note.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "containers/tap.h"

namespace {

void Require(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (!containers::HasTapSignature(bytes) && size > 0) {
    bytes.assign(containers::kTapPulses, 0);
    std::copy(containers::kTapSignatureText.begin(), containers::kTapSignatureText.end(), bytes.begin());
    bytes[containers::kTapVersion] = data[0] & 1;
    const size_t length = size - 1;
    for (unsigned n = 0; n < 4; ++n)
      bytes[containers::kTapDataLength + n] = static_cast<uint8_t>(length >> (8 * n));
    bytes.insert(bytes.end(), data + 1, data + size);
  }
  containers::Parsed<containers::TapImage> read = containers::ReadTap(bytes);
  if (!read) return 0;
  const containers::TapImage& tape = *read.value;
  Require(tape.pulses <= bytes.size(), __LINE__);
  for (const containers::TapFinding& finding : tape.findings) {
    Require(finding.offset < bytes.size(), __LINE__);
    Require(finding.file < static_cast<int>(tape.files.size()), __LINE__);
  }
  std::vector<containers::C64File> held;
  for (const containers::TapFile& file : tape.files) {
    Require(file.offset < bytes.size(), __LINE__);
    (void)file.Entry();
    containers::C64File c64 = file.FileOf();
    if (file.Whole() && !containers::TapCannotHold(c64)) held.push_back(std::move(c64));
  }
  containers::Parsed<containers::TapImage> again = containers::ReadTap(containers::WriteTap(held));
  Require(again && again.value->files.size() == held.size(), __LINE__);
  Require(again.value->findings.empty() && again.value->other_blocks == 0 && again.value->noise_pulses == 0,
          __LINE__);
  for (size_t n = 0; n < held.size(); ++n) {
    const containers::C64File back = again.value->files[n].FileOf();
    Require(back.entry == held[n].entry, __LINE__);
    Require(back.data.bytes == held[n].data.bytes, __LINE__);
  }
  return 0;
}
