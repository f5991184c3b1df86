#pragma once
// IMGCHECK on a tape archive: its bytes read as a T64 and checked (report/check.h).

#include <cstdint>
#include <string>
#include <vector>

#include "report/findings.h"

namespace imgcheck {

// The findings of a T64 archive's bytes; none when it cannot be read (error set).
report::Findings CheckTape(std::vector<uint8_t> bytes, std::string& error);

}  // namespace imgcheck
