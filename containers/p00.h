#pragma once
// The P00 family: one C64 file behind a 26-byte header, named NAME.P00 on the host.
//   0-7    "C64File" and $00
//   8-23   the C64 name, padded with $00
//   24     $00
//   25     a relative file's record length, else 0
//   26-    the file's bytes as the disk holds them (a program's load address first)
// The extension's letter is the type (P program, S sequential, U user, R relative,
// D deleted); its two digits only keep host names apart.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers/c64_file.h"

namespace containers {

inline constexpr size_t kP00Signature = 0;
inline constexpr std::string_view kP00SignatureText{"C64File\0", 8};
inline constexpr size_t kP00Name = 8;
inline constexpr size_t kP00Zero = 24;
inline constexpr size_t kP00RecordLength = 25;
inline constexpr size_t kP00HeaderSize = 26;
inline constexpr unsigned kP00MostNumbers = 100;  // .P00 to .P99

// The file type a host name's extension gives (.P00, .s17, ...), or none.
std::optional<uint8_t> P00TypeOfName(std::string_view host_name);
// ".P00" to ".P99" for a file type and a number below 100.
std::string P00Extension(uint8_t type, unsigned number);

bool HasP00Signature(std::span<const uint8_t> bytes);

// Reads a container of a type (from its name's extension).
Parsed<C64File> ReadP00(std::span<const uint8_t> bytes, uint8_t type);
// Why a file has no container of the family, which IMGCOPY could read back: a type
// with no letter (5 to 7, listed ???), or a relative file of no record length; empty
// when it has one.
std::string P00CannotHold(const C64File& file);
// The container of a plain or relative file.
std::vector<uint8_t> WriteP00(const C64File& file);

}  // namespace containers
