#include "cbmdisk/layout/kind.h"

namespace d64 {

const Kind& KindOf(const Geometry& geometry) {
  for (const Kind* kind : kKinds) {
    if (kind->geometry->Tracks() == geometry.Tracks()) return *kind;
  }
  return kKindD64;
}

}  // namespace d64
