#pragma once
// IMGREN's run: renames one file of an image, or changes its type or lock, in one
// write of its directory sector.

#include <optional>
#include <string>
#include <string_view>

#include "host/program.h"

namespace imgren {

inline constexpr std::string_view kBanner = "ImgRen - Rename a file of a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGREN [-q] [-l] [-t TYPE] [-L|-U] <.D64 file> <name> [<new name>]";

// The type number of DEL, SEQ, PRG, USR or REL (any case); none for another word.
std::optional<uint8_t> TypeFromName(std::string_view name);

// The one file named exactly as the second word (letters a-z upper-cased, as IMGPUT
// stores names) gets the third word as its name (upper-cased the same way, its first
// '"' the $A0 before a tail), and the
// type and lock the options ask for. Refused with a line and status 1 when no file or
// several have that name, when the new name names another file, is empty or longer
// than 16 bytes, or when nothing is asked.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-l", "--lower", "", "take and show names in the lower-case/upper-case character set"},
    {"-t", "", "TYPE", "give the file the type DEL, SEQ, PRG, USR or REL"},
    {"-L", "", "", "lock the file"},
    {"-U", "", "", "unlock the file"},
};
inline constexpr host::Program kProgram{"IMGREN",
                                        kBanner,
                                        kUsage,
                                        "Renames a file of a D64 image, or changes its type or its lock.",
                                        host::ConsoleStyle::kHost,
                                        2,
                                        3,
                                        kOptions,
                                        Run};

}  // namespace imgren
