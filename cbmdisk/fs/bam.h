#pragma once
// Operations on the block availability map. The ones over a Disk read the kind's map
// sectors afresh on every call (on a D64 the one BAM sector) and write back what they
// change; none keeps a copy. The tracks the disk keeps for itself are never counted
// and never handed out. The functions over a bare BAM are the D64's 18/0.

#include <cstdint>
#include <optional>
#include <span>

#include "cbmdisk/access/disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/block_set.h"
#include "cbmdisk/layout/bam_layout.h"

namespace cbm {

// The free blocks of a BAM as IMGPUT reports them: the sum of the free counts of every
// mapped track but 18 (the maps are not consulted).
[[nodiscard]] uint16_t FreeBlocksOf(const uint8_t* bam);
[[nodiscard]] bool MarkedFree(const uint8_t* bam, Block block);

// The free blocks and a block's bit in that map (tracks 36 to 40).
[[nodiscard]] unsigned ExtraFreeBlocks(const uint8_t* bam, unsigned offset);
[[nodiscard]] bool ExtraMarkedFree(const uint8_t* bam, unsigned offset, Block block);

// Clears a block's bit in a BAM held in memory and lowers its track's free count
// (a count already at 0 stays 0): true. False when the block was already in use.
bool MarkInUse(SectorBuffer& bam, Block block);

[[nodiscard]] uint16_t BlocksFree(Disk& disk);

// The free block that the next file data goes to: on a D64 from track 35 down to 19,
// then 17 down to 1 (on the other kinds from their last track down, passing by the
// tracks they keep), each track from its highest sector down, passing over any block in held
// (blocks that a chain holds though a stale map calls them free). The block is only
// chosen, not taken.
[[nodiscard]] std::optional<Block> FindFreeBlock(Disk& disk, const BlockSet* held = nullptr);

// Marks a free data block in use and writes the map sectors it changed back (on a
// D64 the BAM): true. False for a block
// already in use (nothing is written) and for one that is not a data block.
[[nodiscard]] bool AllocateBlock(Disk& disk, Block block);

// Marks blocks free again (those still in use), raising their tracks' counts, in one
// write of each map sector they are in.
void FreeBlocks(Disk& disk, std::span<const Block> blocks);

}  // namespace cbm
