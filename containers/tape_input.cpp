/*
 * Tells an image loader whether a file is a tape, asking for the TAP signature first and leaving
 * the rest to the T64 tests.
 */
#include "containers/tape_input.h"

#include "containers/t64.h"
#include "containers/tap.h"

namespace containers {
namespace {

bool TakesTape(std::span<const uint8_t> bytes) {
  return HasTapSignature(bytes) || kT64Input.takes(bytes);
}

// The T64 input may come without a signed test, hence the null check.
bool SignedTape(std::span<const uint8_t> bytes) {
  return HasTapSignature(bytes) || (kT64Input.signed_input != nullptr && kT64Input.signed_input(bytes));
}

}  // namespace

const cbm::OtherInput kTapeInput{size_t{32} << 20, &TakesTape, &SignedTape};

bool IsTap(std::span<const uint8_t> bytes) {
  return HasTapSignature(bytes);
}

}  // namespace containers
