#include "cbmdisk/layout/kind.h"

#include "cbmdisk/layout/disk_header.h"

namespace cbm {

const Kind& KindOf(const Geometry& geometry) {
  for (const Kind* kind : kKinds) {
    if (kind->geometry->Tracks() == geometry.Tracks()) return *kind;
  }
  return kKindD64;
}

const Kind& KindByHeader(const Kind& kind, const uint8_t* header) {
  if (&kind == &kKindD71 && header != nullptr && (header[kHeaderSides] & kDoubleSided) == 0) {
    return kKindD71OneSide;
  }
  return kind;
}

}  // namespace cbm
