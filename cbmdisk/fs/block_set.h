#pragma once
// A set of blocks of one disk, one bit a block: what the maps' users pass around to
// say which blocks to leave alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "cbmdisk/layout/block.h"
#include "cbmdisk/layout/geometry.h"

namespace cbm {

// A set of blocks by block number.
class BlockSet {
 public:
  explicit BlockSet(const Geometry& geometry) : geometry_(&geometry), bits_(geometry.Blocks(), false) {}
  bool Has(Block block) const {
    std::optional<uint16_t> number = geometry_->BlockNumber(block);
    return number && bits_[*number];
  }
  void Add(Block block) {
    if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = true;
  }
  void Remove(Block block) {
    if (std::optional<uint16_t> number = geometry_->BlockNumber(block)) bits_[*number] = false;
  }

 private:
  const Geometry* geometry_;
  std::vector<bool> bits_;
};

}  // namespace cbm
