#include "imgput/copy.h"

#include <algorithm>
#include <string>

#include "d64/bam.h"
#include "d64/directory.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgput {
namespace {

constexpr host::Site kSiteOpenHostFile{0x0020, 0x0011};
constexpr host::Site kSiteReadHostFile{0x0020, 0x0012};
constexpr host::Site kSiteCloseHostFile{0x0020, 0x0013};

using d64::kDataPerBlock;
constexpr std::string_view kNotEnoughSpace = " Not enough disk space";
constexpr std::string_view kCopied = "  Copied";

// Writes the file's chain of data blocks, from the block already chosen for its
// entry, reading no more than the size that was counted for it (less when the file
// has shrunk: its end ends the chain). Each pass shows a mark, reads up to 254 bytes,
// takes the block and links it to the next free one while the data goes on. False
// when the disk ran out of free blocks (a map that promised more than it holds): the
// last written block then ends the chain.
bool WriteDataBlocks(d64::Disk& image, host::File& host_file, uint32_t size) {
  d64::SectorBuffer block;
  uint32_t left = size;
  for (;;) {
    host::Write('o');
    size_t want = std::min(left, kDataPerBlock);
    size_t n =
        want == 0 ? 0 : host::ReadUpTo(host_file, block.data() + d64::kBlockData, want, kSiteReadHostFile);
    left -= static_cast<uint32_t>(n);
    std::optional<d64::Block> taken = d64::FindFreeBlock(image);
    if (!taken || !d64::AllocateBlock(image, *taken)) return false;
    bool full = n == kDataPerBlock;
    std::optional<d64::Block> next = full ? d64::FindFreeBlock(image) : std::nullopt;
    if (next) {
      block[d64::kLinkTrack] = next->track;
      block[d64::kLinkSector] = next->sector;
    } else {
      block[d64::kLinkTrack] = 0;
      block[d64::kLinkSector] = static_cast<uint8_t>(n + 1);  // the position of the last data byte
    }
    image.WriteSector(*taken, block);
    if (!full) return true;
    if (!next) return false;
  }
}

void CopyFile(d64::Disk& image, const host::FoundFile& file) {
  uint32_t shown = ShownBlocks(file.size);
  uint32_t occupied = OccupiedBlocks(file.size);
  host::Write("   " + file.name + " - " + std::to_string(shown) + " blocks... ");
  if (occupied > d64::BlocksFree(image)) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  std::optional<d64::SlotPlace> slot = d64::FindFreeDirSlot(image);
  if (!slot) {
    host::WriteLine();
    return;
  }
  std::optional<d64::Block> first = d64::FindFreeBlock(image);
  if (!first) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  d64::DirEntry entry =
      d64::BuildDirEntry(first->track, first->sector, file.name, static_cast<uint16_t>(shown));
  host::File host_file;
  host::OpenExisting(file.Path(), host_file, kSiteOpenHostFile);
  // The entry goes in only once its whole chain is written: a run that ends during
  // the data leaves blocks in use that no entry names, never an entry whose chain
  // runs into blocks that were not written.
  bool complete = WriteDataBlocks(image, host_file, file.size);
  d64::StoreDirEntry(image, *slot, entry);
  host::Close(host_file, kSiteCloseHostFile);
  host::WriteLine(complete ? kCopied : kNotEnoughSpace);
}

}  // namespace

uint32_t ShownBlocks(uint32_t size) {
  return size / kDataPerBlock + (size % kDataPerBlock >= kDataPerBlock / 2 ? 1 : 0);
}

uint32_t OccupiedBlocks(uint32_t size) {
  return size / kDataPerBlock + 1;
}

void CopyMatchingFiles(d64::Disk& image, std::string_view file_mask) {
  host::DirSearch search;
  host::FoundFile file;
  for (bool found = search.FindFirst(file_mask, host::kOrdinaryFiles, file); found;
       found = search.FindNext(file)) {
    CopyFile(image, file);
  }
}

}  // namespace imgput
