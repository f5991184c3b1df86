/*
 * Tells a TAP file from a T64 archive by its bytes, parses it and passes the result to the
 * matching check; a failed parse sets error and returns empty findings, so callers must test error
 * first.
 */
#include "imgcheck/tape.h"

#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "report/check.h"

namespace imgcheck {

report::Findings CheckTape(std::vector<uint8_t> bytes, std::string& error) {
  if (containers::IsTap(bytes)) {
    containers::Parsed<containers::TapImage> tap = containers::ReadTap(bytes);
    if (!tap) {
      error = tap.error;
      return {};
    }
    return report::CheckTap(*tap.value);
  }
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    error = read.error;
    return {};
  }
  return report::CheckTape(*read.value);
}

}  // namespace imgcheck
