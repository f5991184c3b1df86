/*
 * Turns the --map and --svg options into a request and draws the maps it asks for. MapRequestOf
 * reads the options, MapRequestFits judges the result against the words, and DrawMaps does not
 * repeat that check. Text lines go back to the caller, while the SVG is written here, to a file or
 * to standard output.
 */
#include "imgcheck/maps.h"

#include "cbmdisk/picture/block_classes.h"
#include "cbmdisk/picture/svg_map.h"
#include "cbmdisk/text/shown_text.h"
#include "host/console.h"
#include "host/files.h"
#include "host/whole_file.h"
#include "imgcheck/text_map.h"

namespace imgcheck {
namespace {

constexpr host::Site kSiteCreateSvg{0x0080, 0x0011};
constexpr host::Site kSiteWriteSvg{0x0080, 0x0012};
constexpr host::Site kSiteCloseSvg{0x0080, 0x0013};
constexpr host::Site kSiteSyncSvg{0x0080, 0x0014};
constexpr host::Site kSiteNameSvg{0x0080, 0x0015};
// The sites are matched by position: sync stands before close, unlike in the constants above.
// Replacing is off, so an existing file makes the write return a refusal.
constexpr host::WholeFileWrite kNewSvg{
    false, "", {kSiteCreateSvg, kSiteWriteSvg, kSiteSyncSvg, kSiteCloseSvg, kSiteNameSvg}};

// Writes the SVG image into a new file: 0, or 1 when something stands under its name.
int WriteSvgFile(const std::string& name, const std::string& svg) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
  if (std::optional<std::string> refusal = host::WriteWholeFile(name, bytes, kNewSvg)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }
  return 0;
}

}  // namespace

MapRequest MapRequestOf(const host::Invocation& invocation) {
  MapRequest request;
  request.text = invocation.Has("--map");
  if (invocation.Has("--svg")) request.svg = invocation.Value("--svg");
  return request;
}

bool MapRequestFits(const MapRequest& request, const host::Invocation& invocation) {
  if (!invocation.Has("--svg")) return true;
  // An empty file name is refused here because DrawMaps would read it as no SVG wanted and skip
  // the drawing.
  if (request.svg.empty() || invocation.words.Count() != 1) return false;
  return !request.SvgOnOutput() || (!request.text && !invocation.Has("--fix"));
}

DrawnMaps DrawMaps(const MapRequest& request, const cbm::MemoryDisk& image, const cbm::Holdings& holdings,
                   const std::vector<uint8_t>& errors) {
  DrawnMaps drawn;
  if (!request.text && request.svg.empty()) return drawn;
  // Classified once, so the text map and the SVG show the same blocks.
  const cbm::BlockClasses map = cbm::ClassifyBlocks(image, holdings, errors);
  if (request.text) {
    drawn.lines = TextMapLines(map, cbm::ConsoleTextStyle(cbm::CharacterSet::kUpperGraphics),
                               host::OutputTakesColour());
  }
  if (request.SvgOnOutput()) {
    host::Write(cbm::SvgMap(map));
  } else if (!request.svg.empty()) {
    drawn.status = WriteSvgFile(request.svg, cbm::SvgMap(map));
  }
  return drawn;
}

}  // namespace imgcheck
