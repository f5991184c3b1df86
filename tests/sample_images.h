#pragma once
// Whole-disk images with different kinds of content, for round trips.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct SampleImage {
  std::string name;
  std::vector<uint8_t> bytes;
  bool block_escapes = false;  // encode with the block number as escape byte
};

// All zero, uniform fills, text-like, random bytes, a formatted disk, and one whose
// sectors, encoded with the block number as escape byte, use every escape value and
// hold it as data too (single bytes, runs, and a run as long as its own value).
std::vector<SampleImage> SampleImages();

}  // namespace testing_support
