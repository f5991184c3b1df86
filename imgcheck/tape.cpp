#include "imgcheck/tape.h"

#include "containers/t64.h"
#include "report/check.h"

namespace imgcheck {

report::Findings CheckTape(std::vector<uint8_t> bytes, std::string& error) {
  containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(bytes));
  if (!read) {
    error = read.error;
    return {};
  }
  return report::CheckTape(*read.value);
}

}  // namespace imgcheck
