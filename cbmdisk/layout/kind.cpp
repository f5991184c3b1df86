#include "cbmdisk/layout/kind.h"

namespace cbm {

const Kind& KindOf(const Geometry& geometry) {
  for (const Kind* kind : kKinds) {
    if (kind->geometry->Tracks() == geometry.Tracks()) return *kind;
  }
  return kKindD64;
}

}  // namespace cbm
