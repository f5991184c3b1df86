/*
 * Recognises tape files by their opening bytes alone: a TAP by an exact match, a T64 archive by
 * either of two starts in any letter case.
 */
#include "containers/tape_signature.h"

#include <algorithm>
#include <string_view>

namespace containers {
namespace {

// The starts archives are known by; the words after them vary.
constexpr std::string_view kKnownStarts[] = {"C64S TAPE", "C64 TAPE"};

char UpperCase(uint8_t byte) {
  return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

}  // namespace

bool HasTapSignature(std::span<const uint8_t> start) {
  constexpr std::string_view kRaw = "C64-TAPE-RAW";
  return start.size() >= kRaw.size() && std::equal(kRaw.begin(), kRaw.end(), start.begin());
}

bool HasT64Signature(std::span<const uint8_t> start) {
  // Only the file's byte is folded, so the known starts must be in upper case. The size test keeps
  // std::equal within a short span.
  return std::any_of(std::begin(kKnownStarts), std::end(kKnownStarts), [&](std::string_view known) {
    return start.size() >= known.size() && std::equal(known.begin(), known.end(), start.begin(),
                                                      [](char k, uint8_t b) { return k == UpperCase(b); });
  });
}

}  // namespace containers
