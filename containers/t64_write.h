#pragma once
// Writing a T64 tape archive (t64.h has its layout): the signature, version $0101, one
// directory entry a file (at least one entry), the used count the files', and each
// file's data after the directory in the files' order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "containers/c64_file.h"

namespace containers {

inline constexpr std::string_view kT64WrittenSignature = "C64S tape image file";
inline constexpr uint16_t kT64WrittenVersion = 0x0101;

// Why a T64 cannot hold a file, or none: it keeps a DEL, SEQ, PRG or USR file, closed,
// as a load address (its first two bytes) and data.
std::optional<std::string> T64CannotHold(const C64File& file);

// An archive of the files (each one T64CannotHold takes), named by the tape's name
// (up to 24 bytes, its $A0 padding dropped; blanks pad it, and each file's name).
std::vector<uint8_t> WriteT64(std::span<const C64File> files, std::span<const uint8_t> tape_name);

}  // namespace containers
