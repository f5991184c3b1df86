#pragma once
// IMGNEW's run: makes a new blank image in one write and reports it.

#include <optional>
#include <string>
#include <string_view>

#include "cbmdisk/layout/kind.h"
#include "host/program.h"

namespace imgnew {

inline constexpr std::string_view kBanner = "ImgNew - Make a blank Retrox .D64 image";
inline constexpr std::string_view kUsage =
    "Usage: IMGNEW [-q] [--kind KIND | --extend] <.D64 file> [<disk name>[,<id>]]";

struct DiskLabel {
  std::string name;
  std::string id;
};

// The kind a --kind value names (d64, d64-40, d64-42, d71, d80, d81, d82, letter case
// ignored), or none.
const cbm::Kind* KindNamed(std::string_view name);
// The kind the image's name asks for: a D71 for the extension .d71, a D80, D81 or D82
// for .d80, .d81 or .d82 (letter case ignored), else a 35-track D64.
const cbm::Kind& KindOfName(std::string_view image_name);

// The refusal of an image name, or none: one that ends in a dot or a blank (which
// Windows drops, so the extension would not be the one typed), an extension that names
// a kind IMGNEW does not make (.g64, .t64, .cvt, a P00-family container's), or, with
// --kind (asked), an extension of a kind of its own (.d64, .d71, .d80, .d81, .d82)
// that names another kind.
std::optional<std::string> NameRefusal(std::string_view image_name, const cbm::Kind* asked);

// The disk name and id from the words after the image's: joined with one blank, the
// name up to the first ',' and the id behind it ("00" without one). With no such
// words the name is the image file's name part up to its last '.'.
DiskLabel LabelFromCommandLine(const host::CommandLine& command_line);

int Run(const host::Invocation& invocation);

inline constexpr host::Option kOptions[] = {
    host::kQuietOption,
    {"--kind", "", "KIND",
     "make a disk of KIND: d64, d64-40 (40 tracks), d64-42 (42 tracks), d71, d80, d81 or "
     "d82; by default the name's extension tells (.d71, .d80, .d81, .d82, else d64)"},
    {"--extend", "", "", "give an existing 35-track D64 image tracks 36 to 40 and their map"},
};
inline constexpr host::Program kProgram{"IMGNEW",
                                        kBanner,
                                        kUsage,
                                        "Makes a blank formatted D64, D71, D80, D81 or D82 image.",
                                        host::ConsoleStyle::kHost,
                                        1,
                                        host::kAnyNumberOfWords,
                                        kOptions,
                                        Run};

}  // namespace imgnew
