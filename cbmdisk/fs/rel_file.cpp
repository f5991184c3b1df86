/*
 * Checks a relative file's side sectors against what its two chains say they should hold: the side
 * chain gives the order of the side sectors, the data chain the order of the data blocks.
 * CheckSideSectors takes a leading super side sector off the side chain, then compares stored
 * numbers and links with those positions and returns the first mismatch. HasRelStructure puts the
 * conditions on the entry in front of that and reduces the answer to yes or no.
 */
#include "cbmdisk/fs/rel_file.h"

#include <vector>

#include "cbmdisk/fs/chain.h"

namespace cbm {
namespace {

// The blocks of a chain, or none when it does not end as a chain should.
std::optional<std::vector<Block>> WholeChain(const MemoryDisk& image, Block start) {
  std::vector<Block> blocks;
  ChainResult result = WalkChain(image, start, [&](Block block, const uint8_t*) {
    blocks.push_back(block);
    return true;
  });
  // The blocks gathered before a break are dropped, so no caller compares a partial list.
  if (result.end != ChainEnd::kComplete) return std::nullopt;
  return blocks;
}

// Track first, then sector; the caller keeps at + 1 inside the sector.
Block PairAt(const uint8_t* bytes, unsigned at) {
  return {bytes[at], bytes[at + 1]};
}

SideSectorFault At(Block block, bool super, std::string detail) {
  return {std::string(super ? "The super side sector " : "The side sector ") + BlockText(block), block,
          std::move(detail)};
}

}  // namespace

bool NeedsSuperSideSector(const Kind& kind) {
  return kind.super_side_sector;
}

std::optional<SideSectorFault> CheckSideSectors(const MemoryDisk& image, const DirSlot& entry) {
  std::optional<std::vector<Block>> chain = WholeChain(image, entry.Side());
  std::optional<std::vector<Block>> data = WholeChain(image, entry.First());
  // No fault is returned here for a broken chain, so an empty result alone does not prove the
  // structure sound.
  if (!chain || !data || chain->empty()) return std::nullopt;
  std::vector<Block>& sides = *chain;
  const uint8_t record_length = entry.bytes[kEntryRecordLength];

  // A super side sector first: its link is group 0's first side sector, and it lists
  // the first side sector of every group.
  std::optional<Block> super;
  if (image.Sector(sides.front())[kSuperSideMark] == kSuperSideMarkByte) {
    super = sides.front();
    // With the super side sector gone, index k in sides is the k-th side sector, which the group
    // arithmetic below relies on.
    sides.erase(sides.begin());
  } else if (NeedsSuperSideSector(image.kind())) {
    return SideSectorFault{"The side sectors", entry.Side(),
                           "have no super side sector, as a relative file on this kind of disk has"};
  }
  if (sides.empty()) return SideSectorFault{"The side sectors", entry.Side(), "list no data block"};
  // Rounds up: if a group holds 6, then 7 side sectors make 2 groups.
  const size_t groups = (sides.size() + kSideSectorsPerGroup - 1) / kSideSectorsPerGroup;
  if (!super && groups > 1) {
    return SideSectorFault{
        "The side sectors", entry.Side(),
        "are " + std::to_string(sides.size()) + ", more than one group holds, with no super side sector"};
  }
  if (super) {
    const uint8_t* bytes = image.Sector(*super);
    for (size_t g = 0; g < kMostGroups; ++g) {
      const Block listed = PairAt(bytes, kSuperSideGroups + 2 * static_cast<unsigned>(g));
      const Block expected = g < groups ? sides[g * kSideSectorsPerGroup] : Block{0, 0};
      // Track 0 ends the list whatever its sector byte says, and the slots after it are not looked
      // at. A track 0 that comes too early goes on to the comparison below and is reported there.
      if (listed.track == 0 && expected.track == 0) break;
      // Past the last group only a listed track other than 0 gets here, so the super side sector
      // names a group the chain does not have.
      if (g >= groups) {
        return At(*super, true,
                  "names " + std::to_string(g + 1) + " groups or more; its side sectors make " +
                      std::to_string(groups));
      }
      if (!(listed == expected)) {
        return At(*super, true,
                  "names " + BlockText(listed) + " as the first side sector of group " + std::to_string(g) +
                      ", not " + BlockText(expected));
      }
    }
  }

  for (size_t k = 0; k < sides.size(); ++k) {
    const uint8_t* bytes = image.Sector(sides[k]);
    const size_t group = k / kSideSectorsPerGroup;
    // Numbers start again at 0 in each group: with 6 to a group, k = 7 is number 1 of group 1.
    const size_t number = k % kSideSectorsPerGroup;
    if (bytes[kSideSectorNumber] != number) {
      return At(
          sides[k], false,
          "is numbered " + std::to_string(bytes[kSideSectorNumber]) + ", not " + std::to_string(number));
    }
    if (bytes[kSideRecordLength] != record_length) {
      return At(sides[k], false,
                "gives the record length " + std::to_string(bytes[kSideRecordLength]) + ", not the entry's " +
                    std::to_string(record_length));
    }
    for (size_t n = 0; n < kSideSectorsPerGroup; ++n) {
      const size_t member = group * kSideSectorsPerGroup + n;
      // Each side sector repeats the list of its whole group, itself included. Slots beyond the
      // last side sector expect track 0, and there the sector byte is ignored.
      const Block expected = member < sides.size() ? sides[member] : Block{0, 0};
      const Block listed = PairAt(bytes, kSideSectorList + 2 * static_cast<unsigned>(n));
      if (listed == expected || (expected.track == 0 && listed.track == 0)) continue;
      return At(sides[k], false,
                "names " + BlockText(listed) + " as side sector " + std::to_string(n) +
                    " of its group, not " + BlockText(expected));
    }
    for (size_t n = 0; n < kSideSectorBlocks; ++n) {
      // Data blocks are counted on across side sectors: with 120 links in each, k = 1 and n = 0
      // give index 120, which the messages call data block 121.
      const size_t index = k * kSideSectorBlocks + n;
      const Block listed = PairAt(bytes, kSideDataList + 2 * static_cast<unsigned>(n));
      if (index >= data->size()) {
        // The first slot after the chain's last block has to hold track 0; the rest of this side
        // sector is then left unread.
        if (listed.track == 0) break;
        return At(sides[k], false,
                  "lists " + BlockText(listed) + " as data block " + std::to_string(index + 1) +
                      "; the chain has " + std::to_string(data->size()));
      }
      if (!(listed == (*data)[index])) {
        return At(sides[k], false,
                  "lists " + BlockText(listed) + " as data block " + std::to_string(index + 1) +
                      "; the chain has " + BlockText((*data)[index]));
      }
    }
  }
  const size_t listed = sides.size() * kSideSectorBlocks;
  // The loop compares only as many blocks as the side sectors have slots for, so a longer chain
  // shows up only in this count.
  if (data->size() > listed) {
    return SideSectorFault{"The side sectors", entry.Side(),
                           "list " + std::to_string(listed) + " data blocks at most; the chain has " +
                               std::to_string(data->size())};
  }
  // The last side sector must list at least one block: with 120 links each, 2 side sectors fit 121
  // to 240 blocks, and 120 is a fault. The subtraction cannot wrap because sides is not empty
  // here.
  if (data->size() <= listed - kSideSectorBlocks) {
    return SideSectorFault{"The side sectors", entry.Side(),
                           "are " + std::to_string(sides.size()) + " for a chain of " +
                               std::to_string(data->size()) + " data blocks"};
  }
  return std::nullopt;
}

bool HasRelStructure(const MemoryDisk& image, const DirSlot& entry) {
  const uint8_t record_length = entry.bytes[kEntryRecordLength];
  if (record_length == 0 || entry.bytes[kEntryGeosType] != 0 || entry.Side().track == 0) return false;
  // Tested here because CheckSideSectors reports no fault for a broken chain, which would
  // otherwise pass as a good structure.
  if (!WholeChain(image, entry.Side()) || !WholeChain(image, entry.First())) return false;
  return !CheckSideSectors(image, entry);
}

}  // namespace cbm
