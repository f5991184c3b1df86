// Inputs the image fuzz target once failed on, kept beside the sources, run through
// the target again: each must now pass every one of its checks.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "tests/image_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzFindings, EveryInputTheImageTargetFailedOnPassesNow) {
  const std::filesystem::path folder = FUZZ_FINDINGS_DIR;
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not beside the sources";
  int inputs = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const testing_support::Bytes input = testing_support::ReadFile(file.path());
    ++inputs;
    // A failed check traps: the input runs in a child, so each failure names its file.
    EXPECT_EXIT(
        {
          LLVMFuzzerTestOneInput(input.data(), input.size());
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << file.path().filename();
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
