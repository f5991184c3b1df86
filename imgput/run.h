#pragma once
// IMGPUT's run: banner, command line, image search, report, copying.

#include <string>
#include <string_view>

#include "cbmdisk/layout/kind.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/program.h"

namespace imgput {

inline constexpr std::string_view kBanner = "ImgPut - Copy files to Retrox .D64 image";
inline constexpr std::string_view kUsage = "Usage: IMGPUT <.D64 file> <file>";
inline constexpr std::string_view kNotFound = "ERROR: Unable to find ";
// A G64 image is only read; IMGCONV makes a D64 image of it.
inline constexpr std::string_view kG64Refusal = "ERROR: Convert a G64 image with IMGCONV first: ";
// A tape archive is only read; IMGGET or IMGCOPY takes its files out.
inline constexpr std::string_view kTapeRefusal =
    "ERROR: Take the files out of a T64 tape archive with IMGGET or IMGCOPY: ";

// The image a word names, by a search for any entry: the match named exactly as
// typed, else the first match. False when nothing matches.
bool FindImage(std::string_view word, host::FoundFile& image);

// The layout the copy follows on an image of a length, as the search found it: a D71's,
// D80's, D81's or D82's; on every D64 kind and any other length the 35-track disk's, which reads
// and writes no byte beyond its 683 blocks. A D71 whose header (read through the image's
// lock descriptor) says single-sided is a one-sided disk, as the drive takes it.
const cbm::Kind& PutKind(const host::File& image, uint64_t length);

// Upper-cases the letters a to z of a text; every other byte stays.
std::string UpperCase(std::string_view text);

// The pattern of host files to copy: a word with its name part upper-cased.
// A directory part stays as typed, since host directory names are case-sensitive.
std::string MaskFromWord(std::string_view word);

// The whole run; returns the exit status of a normal end.
int Run(const host::Invocation& invocation);

inline constexpr host::Program kProgram{
    "IMGPUT",
    kBanner,
    kUsage,
    "Copies the host files that match the patterns into a D64 image as program files.",
    host::ConsoleStyle::kDos,
    1,
    host::kAnyNumberOfWords,
    {},
    Run};

}  // namespace imgput
