/*
 * Chooses the constant Kind for an image by its track count, refines a D71 by its header's side
 * byte, and lists a kind's map sectors.
 */
#include "cbmdisk/layout/kind.h"

#include "cbmdisk/layout/disk_header.h"

namespace cbm {

const Kind& KindOf(const Geometry& geometry) {
  // No two entries share a track count, so the order doesn't matter; kKindD71OneSide is absent and
  // comes only from KindByHeader.
  for (const Kind* kind : kKinds) {
    if (kind->geometry->Tracks() == geometry.Tracks()) return *kind;
  }
  return kKindD64;
}

const Kind& KindByHeader(const Kind& kind, const uint8_t* header) {
  // Compares addresses, not values: a copy of kKindD71 comes back unchanged.
  if (&kind == &kKindD71 && header != nullptr && (header[kHeaderSides] & kDoubleSided) == 0) {
    return kKindD71OneSide;
  }
  return kind;
}

std::vector<Block> MapSectors(const Kind& kind) {
  switch (kind.map) {
    case MapLayout::kD64:
    case MapLayout::kD64ExtraMap:
      return {kind.header};
    case MapLayout::kDoubleSided:
      return {kSecondSideMap, kind.header};
    case MapLayout::kThreeAndHalf: {
      std::vector<Block> maps;
      for (uint8_t sector : kThreeAndHalfMapSectors) maps.push_back({kind.header.track, sector});
      return maps;
    }
    case MapLayout::kTrackRuns: {
      std::vector<Block> maps;
      for (const MapRun& run : kind.map_runs) maps.push_back(run.sector);
      return maps;
    }
  }
  return {kind.header};
}

}  // namespace cbm
