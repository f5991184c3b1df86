#pragma once
// IMGCHECK on a tape archive: problems where a file's data cannot be what its entry
// says (an offset past the end, two entries on the same data), notes where the header
// or an entry is merely wrong in a way the readers work around.

#include <cstdint>
#include <vector>

#include "imgcheck/run.h"

namespace imgcheck {

// The findings of a T64 archive's bytes; none when it cannot be read (error set).
Findings CheckTape(std::vector<uint8_t> bytes, std::string& error);

}  // namespace imgcheck
