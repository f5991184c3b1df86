#pragma once
// The listing and the check as JSON, one object on one line each, as IMGDIR --json and
// IMGCHECK --json write them and the web page reads them. The fields are those of
// docs/imgdir.schema.json and docs/imgcheck.schema.json; a change to them raises
// kSchemaVersion and is noted in the documentation. Names are shown in the C64's
// glyphs (Unicode, without reverse video), whatever the locale, so the same image
// gives the same text everywhere; every run gives the same bytes.

#include <optional>
#include <string>
#include <string_view>

#include "cbmdisk/change/image_change.h"
#include "cbmdisk/text/petscii.h"
#include "report/findings.h"
#include "report/listing.h"

namespace report {

inline constexpr int kSchemaVersion = 1;

// The style names are shown in: the set's glyphs, in Unicode, no escape sequences.
cbm::TextStyle JsonTextStyle(cbm::CharacterSet set = cbm::CharacterSet::kUpperGraphics);

// The listing of an image named image (the name as the tool was given it).
std::string ListingJson(std::string_view image, const Listing& listing,
                        cbm::CharacterSet set = cbm::CharacterSet::kUpperGraphics);

// A check, and with a repair of the map the check before it, the repair and the check
// after it (findings then being the check after).
struct CheckRun {
  std::string_view kind;
  Findings findings;
  std::optional<Findings> before;  // with --fix: the check before the repair
  std::optional<cbm::MapRepair> repair;
};
std::string CheckJson(std::string_view image, const CheckRun& run);

}  // namespace report
