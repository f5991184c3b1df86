#include "imgput/copy.h"

#include <algorithm>
#include <string>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/geometry.h"
#include "d64/sector.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgput {
namespace {

constexpr host::Site kSiteOpenHostFile{0x0020, 0x0011};
constexpr host::Site kSiteReadHostFile{0x0020, 0x0012};
constexpr host::Site kSiteCloseHostFile{0x0020, 0x0013};

constexpr uint32_t kDataPerBlock = d64::kSectorSize - 2;  // bytes 0 and 1 are the link
constexpr std::string_view kNotEnoughSpace = " Not enough disk space";
constexpr std::string_view kCopied = "  Copied";

// Writes the file's chain of data blocks, from the block already chosen for its
// entry, reading no more than the size that was counted for it (less when the file
// has shrunk: its end ends the chain). Each pass shows a mark, reads up to 254 bytes,
// takes the block and links it to the next free one while the data goes on. False
// when the disk ran out of free blocks (a map that promised more than it holds): the
// last written block then ends the chain.
bool WriteDataBlocks(host::File& host_file, uint32_t size) {
  d64::SectorBuffer block;
  uint32_t left = size;
  for (;;) {
    host::Write('o');
    size_t want = std::min(left, kDataPerBlock);
    size_t n = want == 0 ? 0 : host::ReadUpTo(host_file, block.data() + 2, want, kSiteReadHostFile);
    left -= static_cast<uint32_t>(n);
    uint8_t track = 0;
    uint8_t sector = 0;
    if (d64::FindFreeBlock(track, sector) != 0) return false;
    d64::AllocateBlock(track, sector);
    bool full = n == kDataPerBlock;
    bool linked = false;
    if (full) {
      uint8_t next_track = 0;
      uint8_t next_sector = 0;
      linked = d64::FindFreeBlock(next_track, next_sector) == 0;
      block[0] = next_track;
      block[1] = next_sector;
    }
    if (!linked) {
      block[0] = 0;
      block[1] = static_cast<uint8_t>(n + 1);  // the position of the last data byte
    }
    d64::WriteSector(track, sector, block);
    if (!full) return true;
    if (!linked) return false;
  }
}

void CopyFile(const host::FoundFile& file) {
  uint32_t shown = ShownBlocks(file.size);
  uint32_t occupied = OccupiedBlocks(file.size);
  host::Write("   " + file.name + " - " + std::to_string(shown) + " blocks... ");
  if (occupied > d64::BlocksFree()) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  uint8_t dir_track = 0;
  uint8_t dir_sector = 0;
  uint8_t dir_slot = 0;
  if (d64::FindFreeDirSlot(dir_track, dir_sector, dir_slot) != 0) {
    host::WriteLine();
    return;
  }
  uint8_t first_track = 0;
  uint8_t first_sector = 0;
  if (d64::FindFreeBlock(first_track, first_sector) != 0) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  d64::DirEntry entry =
      d64::BuildDirEntry(first_track, first_sector, file.name, static_cast<uint16_t>(shown));
  host::File host_file;
  host::OpenExisting(file.Path(), host_file, kSiteOpenHostFile);
  // The entry goes in only once its whole chain is written: a run that ends during
  // the data leaves blocks in use that no entry names, never an entry whose chain
  // runs into blocks that were not written.
  bool complete = WriteDataBlocks(host_file, file.size);
  d64::StoreDirEntry(dir_sector, dir_slot, entry);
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

void CopyMatchingFiles(std::string_view file_mask) {
  host::DirSearch search;
  host::FoundFile file;
  for (int status = search.FindFirst(file_mask, host::kOrdinaryFiles, file); status == 0;
       status = search.FindNext(file)) {
    CopyFile(file);
  }
}

}  // namespace imgput
