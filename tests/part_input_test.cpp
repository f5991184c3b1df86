// The part file reader's own buffer, on a host file much larger than the buffer, so
// single bytes and 256-byte reads cross its refills.

#include <gtest/gtest.h>

#include "host/files.h"
#include "tests/image_fixture.h"
#include "tests/scratch_dir.h"
#include "zipcode/part_input.h"

namespace {

using testing_support::Bytes;

constexpr host::Site kSite{0x7E57, 0x0001};

TEST(PartInput, ReadsAcrossBufferRefillsAndFindsTheEnd) {
  testing_support::ScratchDir dir;
  Bytes bytes(3 * zipcode::PartInput::kBufferSize + 1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
  testing_support::WriteFile(dir / "part", bytes);
  host::File file;
  ASSERT_EQ(host::TryOpenExisting(dir / "part", file), 0);
  zipcode::PartInput input;
  input.AttachFile(std::move(file));
  input.SeekTo(3, kSite);
  size_t at = 3;
  Bytes got;
  uint8_t block[256];
  // Alternate single bytes and raw-sized reads, so reads straddle every refill.
  while (!input.AtEnd(kSite)) {
    got.push_back(input.ReadByte(kSite));
    size_t n = input.Read(block, sizeof block, kSite);
    got.insert(got.end(), block, block + n);
    if (n < sizeof block) {
      EXPECT_TRUE(input.AtEnd(kSite));
    }
  }
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
  EXPECT_EQ(got.size(), bytes.size() - at);
  EXPECT_EXIT(input.ReadByte(kSite), ::testing::ExitedWithCode(100), "");
}

TEST(PartInput, PositionBehindTheEndIsAtTheEnd) {
  const Bytes bytes = {1, 2};
  zipcode::PartInput input;
  input.AttachMemory(bytes);
  input.SeekTo(4, kSite);  // a part file shorter than its header
  EXPECT_TRUE(input.AtEnd(kSite));
  uint8_t out[4];
  EXPECT_EQ(input.Read(out, sizeof out, kSite), 0u);
}

}  // namespace
