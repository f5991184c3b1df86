#pragma once
// What IMGCHECK's --map and --svg ask for, and the drawing of one image's maps: the
// text map's lines for the report, and the SVG image written to its file (created
// exclusively) or to standard output.

#include <cstdint>
#include <string>
#include <vector>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/holdings.h"
#include "host/program.h"

namespace imgcheck {

struct MapRequest {
  bool text = false;
  std::string svg;  // the SVG image's file, "-" for standard output, empty for none
  // Standard output then holds the image alone: the report goes to standard error.
  bool SvgOnOutput() const { return svg == "-"; }
};

MapRequest MapRequestOf(const host::Invocation& invocation);

// True when the words fit the request: --svg takes one image, and with "-" neither
// --map nor --fix, whose lines would share standard output with the image.
bool MapRequestFits(const MapRequest& request, const host::Invocation& invocation);

struct DrawnMaps {
  std::vector<std::string> lines;  // the text map and its legend
  int status = 0;                  // 1 when the SVG's file was refused
};

// Draws the maps asked for of an image from what holds its blocks (with its error
// bytes, where it has them).
DrawnMaps DrawMaps(const MapRequest& request, const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                   const std::vector<uint8_t>& errors);

}  // namespace imgcheck
