#pragma once
// D64 images built in code for tests: a blank formatted disk and helpers to look at
// and change its bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kImageSize = 174848;
inline constexpr size_t kBamOffset = 91392;  // track 18 sector 0

// The highest sector number of a track (1 to 35) by its zone.
int MaxSectorOf(int track);

// Byte offset of a sector in an image; SectorOffset(t, 0) is where track t begins.
size_t SectorOffset(int track, int sector);

// A freshly formatted disk: BAM with every block outside track 18 free (664), track 18
// with sectors 0 and 1 in use, and an empty first directory sector 18/1 (link 0, 255).
Bytes BlankImage(const std::string& disk_name = "BLANK", const std::string& id = "01");

// Marks a block in use in an image's BAM, with its free count.
void MarkUsed(Bytes& image, int track, int sector);

// Puts a directory entry into a slot: the type, the first block, the name (padded with
// $A0) and the block count; every other byte of the slot but 0 and 1 is 0.
void PutEntry(Bytes& image, int dir_sector, int slot, uint8_t type, int track, int sector,
              const std::string& name, int blocks);

// Writes data as a chain over the given blocks (254 bytes a block, the last one's
// link 0 and the position of its last byte) and marks them in use.
void PutChain(Bytes& image, const std::vector<std::pair<int, int>>& blocks, const Bytes& data);

// Reads and writes whole files.
Bytes ReadFile(const std::string& path);
// Every file of a folder by its name, with its bytes.
std::map<std::string, Bytes> ReadFolder(const std::string& folder);
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testing_support
