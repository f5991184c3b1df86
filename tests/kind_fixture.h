#pragma once
// Images of every kind of disk built in code for tests, from the layouts as the
// drives write them: a D64 of 35, 40 or 42 tracks, a D71, a D81, a D80 and a D82, blank
// or with entries and chains put into them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/image_fixture.h"

namespace testing_support {

enum class DiskKind { kD64, kD64Forty, kD64FortyTwo, kD71, kD81, kD80, kD82 };

class KindImage {
 public:
  // A freshly formatted disk of the kind: every block free but the header, the maps
  // and the first directory sector (and all of track 53 on a D71).
  explicit KindImage(DiskKind kind, const std::string& disk_name = "BLANK", const std::string& id = "01");
  // An image of the kind as a tool left it, to read its sectors and its map.
  KindImage(DiskKind kind, Bytes image) : bytes(std::move(image)), kind_(kind) {}

  DiskKind kind() const { return kind_; }
  int Tracks() const;
  int SectorsOf(int track) const;
  size_t Offset(int track, int sector) const;
  int DirectoryTrack() const;
  // The directory's first sector: 18/1, 40/3, 39/1.
  int FirstDirectorySector() const;
  // The blocks a blank disk of the kind has free, as a listing counts them.
  int BlankFree() const;

  uint8_t* Sector(int track, int sector) { return bytes.data() + Offset(track, sector); }
  // Where a track's free count and its map bits lie: none for a track without a map.
  uint8_t* CountOf(int track);
  uint8_t* BitsOf(int track);

  bool IsFree(int track, int sector);
  void MarkUsed(int track, int sector);
  void MarkFree(int track, int sector);

  // An entry in a slot of a sector of the directory track: type, first block, name
  // padded with $A0, block count; every other byte of the slot but 0 and 1 is 0.
  void PutEntry(int dir_sector, int slot, uint8_t type, int track, int sector, const std::string& name,
                int blocks);
  // Data as a chain over the blocks, marked in use (see image_fixture.h).
  void PutChain(const std::vector<std::pair<int, int>>& blocks, const Bytes& data);
  // Links a directory sector from another one (the new one ends the chain, 0/$FF).
  void LinkDirectory(int from_sector, int to_sector);

  // A D81's sub-directory NAME in a slot of the directory: a partition (type $85) of
  // whole tracks from first_track's sector 0 on, its blocks in use in the map, and in
  // its first four sectors a header (the name, the id "SD", "3D"), two maps and a
  // directory as a blank disk has them, over its own tracks alone (every other track in
  // use). Enter makes the entries, chains and marks that follow the sub-directory's,
  // Leave the one's around it again; sub-directories nest.
  void PutSubdirectory(int dir_sector, int slot, const std::string& name, int first_track, int tracks);
  void Enter(int first_track) { inside_.push_back(first_track); }
  void Leave() { inside_.pop_back(); }

  Bytes bytes;

 private:
  DiskKind kind_;
  std::vector<int> inside_;  // the sub-directories entered, by their first tracks
};

// A listing's entry lines ("3    \"NAME\"  REL") as they read once the files are copied
// onto a kind whose REL files have a super side sector (a D81): a REL file's count one
// block more.
std::vector<std::string> WithSuperSideSectors(std::vector<std::string> lines);

}  // namespace testing_support
