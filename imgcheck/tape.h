#pragma once
// IMGCHECK on a tape: its bytes read as a T64 archive or a TAP file and checked
// (report/check.h).

#include <cstdint>
#include <string>
#include <vector>

#include "report/findings.h"

namespace imgcheck {

// The findings of a T64 archive's or a TAP file's bytes; none when they cannot be read
// (error set).
report::Findings CheckTape(std::vector<uint8_t> bytes, std::string& error);

}  // namespace imgcheck
