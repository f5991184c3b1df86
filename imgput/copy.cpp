#include "imgput/copy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/dir_store.h"
#include "cbmdisk/fs/directory.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgput {
namespace {

constexpr host::Site kSiteOpenHostFile{0x0020, 0x0011};
constexpr host::Site kSiteReadHostFile{0x0020, 0x0012};
constexpr host::Site kSiteCloseHostFile{0x0020, 0x0013};

using cbm::kDataPerBlock;
constexpr std::string_view kNotEnoughSpace = " Not enough disk space";
constexpr std::string_view kCopied = "  Copied";

// Writes the file's chain of data blocks, from the block already chosen for its
// entry, reading no more than the size that was counted for it (less when the file
// has shrunk: its end ends the chain). Each pass shows a mark, reads up to 254 bytes,
// takes the block and links it to the next free one while the data goes on. Every
// block taken goes into taken. False when the disk ran out of free blocks (a map that
// promised more than it holds): the last written block then ends the chain. The bytes
// of a last block after its data are zeros, so the same files always give the same
// image and no memory of the process reaches it.
bool WriteDataBlocks(Target& image, host::File& host_file, uint32_t size, std::vector<cbm::Block>& taken) {
  cbm::Disk& disk = image.Disk();
  cbm::SectorBuffer block{};
  uint32_t left = size;
  for (;;) {
    host::Write('o');
    size_t want = std::min(left, kDataPerBlock);
    size_t n =
        want == 0 ? 0 : host::ReadUpTo(host_file, block.data() + cbm::kBlockData, want, kSiteReadHostFile);
    left -= static_cast<uint32_t>(n);
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(cbm::kBlockData + n), block.end(), uint8_t{0});
    std::optional<cbm::Block> here = cbm::FindFreeBlock(disk, &image.Held());
    if (!here || !cbm::AllocateBlock(disk, *here)) return false;
    taken.push_back(*here);
    bool full = n == kDataPerBlock;
    std::optional<cbm::Block> next = full ? cbm::FindFreeBlock(disk, &image.Held()) : std::nullopt;
    if (next) {
      block[cbm::kLinkTrack] = next->track;
      block[cbm::kLinkSector] = next->sector;
    } else {
      block[cbm::kLinkTrack] = 0;
      block[cbm::kLinkSector] = static_cast<uint8_t>(n + 1);  // the position of the last data byte
    }
    disk.WriteSector(*here, block);
    if (!full) return true;
    if (!next) return false;
  }
}

void CopyFile(Target& image, const host::FoundFile& file) {
  cbm::Disk& disk = image.Disk();
  uint32_t shown = ShownBlocks(file.size);
  uint32_t occupied = OccupiedBlocks(file.size);
  host::Write("   " + file.name + " - " + std::to_string(shown) + " blocks... ");
  if (occupied > cbm::BlocksFree(disk)) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  std::optional<cbm::SlotPlace> slot = cbm::FindFreeDirSlot(disk, &image.NotDirectory());
  if (!slot) {
    host::WriteLine();
    return;
  }
  std::optional<cbm::Block> first = cbm::FindFreeBlock(disk, &image.Held());
  if (!first) {
    host::WriteLine(kNotEnoughSpace);
    return;
  }
  cbm::DirEntry entry =
      cbm::BuildDirEntry(first->track, first->sector, file.name, static_cast<uint16_t>(shown));
  host::File host_file;
  host::OpenExisting(file.Path(), host_file, kSiteOpenHostFile);
  // The entry goes in only once its whole chain is written: a run that ends during
  // the data leaves blocks in use that no entry names, never an entry whose chain
  // runs into blocks that were not written. A file that did not fit gets no entry:
  // its blocks are given back in one write of the BAM.
  std::vector<cbm::Block> taken;
  bool complete = WriteDataBlocks(image, host_file, file.size, taken);
  if (complete) {
    std::vector<cbm::Block>& chain = image.DirectoryChain();
    const cbm::Kind& kind = disk.kind();
    const cbm::Block sector{kind.directory_track, slot->sector};
    const bool in_chain = std::find(chain.begin(), chain.end(), sector) != chain.end();
    const cbm::Block link_from = cbm::LinkingSector(kind, slot->sector, chain, image.NotDirectory());
    cbm::StoreDirEntry(disk, *slot, entry, link_from, kind.ends_new_sector && !in_chain);
    if (!in_chain && !chain.empty() && link_from == chain.back()) chain.push_back(sector);
  } else {
    cbm::FreeBlocks(disk, taken);
  }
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

Target::Layout& Target::Read() {
  if (layout_) return *layout_;
  cbm::PlainImage loaded = cbm::LoadImage(path_);
  const cbm::MemoryDisk& image = loaded.image;
  const cbm::Geometry& geometry = image.geometry();
  cbm::Directory directory = cbm::ReadDirectory(image);
  Layout layout{cbm::HeldBlocks(image), cbm::HeldByFiles(image, directory), directory.sectors};
  // A sector both the directory and a file hold stays the directory's.
  for (cbm::Block sector : directory.sectors) layout.not_directory.Remove(sector);
  for (uint8_t track = 1; track <= geometry.Tracks(); ++track) {
    for (uint8_t sector = 0; sector <= geometry.MaxSector(track); ++sector) {
      const cbm::Block block{track, sector};
      size_t number = *geometry.BlockNumber(block);
      if (number < loaded.errors.size() && cbm::DriveError(loaded.errors[number])) {
        layout.held.Add(block);
        layout.not_directory.Add(block);
      }
    }
  }
  layout_ = std::move(layout);
  return *layout_;
}

void CopyMatchingFiles(Target& image, std::string_view file_mask) {
  host::DirSearch search;
  host::FoundFile file;
  for (bool found = search.FindFirst(file_mask, host::kOrdinaryFiles, file); found;
       found = search.FindNext(file)) {
    CopyFile(image, file);
  }
}

}  // namespace imgput
