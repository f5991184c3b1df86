#pragma once
// IMGREN's run: renames one file of an image, or changes its type or lock, in one
// write of its directory sector.

#include <optional>
#include <string>
#include <string_view>

#include "cbmdisk/fs/subdirectory.h"
#include "host/program.h"

namespace imgren {

inline constexpr std::string_view kBanner = "ImgRen - Rename a file of a Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGREN [-q] [-l] [-t TYPE] [-L|-U] [--disk NAME,ID] [--dos-type XX] [--partition NAME]... <.D64 "
    "file> [<name> [<new "
    "name>]]";

// The type number of DEL, SEQ, PRG, USR or REL (any case); none for another word.
std::optional<uint8_t> TypeFromName(std::string_view name);

// The one file named exactly as the second word (letters a-z upper-cased, as IMGPUT
// stores names) gets the third word as its name (typed as every name is, typed_text.h),
// and the type and lock the options ask for. Refused with a line and status 1 when no
// file or several have that name, when the new name names another file, is empty or
// longer than 16 bytes, or when nothing is asked. With --disk or --dos-type and the
// image alone, the disk's name and id or its DOS type change instead.
int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"-l", "--lower", "", "take and show names in the lower-case/upper-case character set"},
    {"-t", "", "TYPE", "give the file the type DEL, SEQ, PRG, USR or REL"},
    {"-L", "", "", "lock the file"},
    {"-U", "", "", "unlock the file"},
    {"--disk", "", "NAME,ID",
     "give the disk the name NAME and the id ID (after the last comma; without one the id stays)"},
    {"--dos-type", "", "XX", "give the disk the DOS type XX (two bytes)"},
    cbm::kPartitionOption,
};
inline constexpr host::Program kProgram{
    "IMGREN",
    kBanner,
    kUsage,
    "Renames a file of a D64 image, or changes its type or its lock, or the disk's name, id or DOS type.",
    host::ConsoleStyle::kHost,
    1,
    3,
    kOptions,
    Run};

}  // namespace imgren
