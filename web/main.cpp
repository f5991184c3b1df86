// The web page's entry: the page's script hands it a file's bytes and name, and gets
// back, as one JSON object, what the tools show of it: IMGDIR's listing, IMGCHECK's
// findings and block map, the files IMGGET saves (as the C64 loads them and in their
// containers), a G64 image's D64 image, and the lines the tools write to standard
// error. Everything comes from the library the tools use; this file only lays it out.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/chain.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/picture/block_classes.h"
#include "cbmdisk/picture/svg_map.h"
#include "containers/cvt.h"
#include "containers/p00.h"
#include "containers/saved_file.h"
#include "containers/t64.h"
#include "containers/tap.h"
#include "containers/tape_input.h"
#include "report/check.h"
#include "report/json_writer.h"
#include "report/listing.h"

namespace {

// Bytes as base64, for the page's data: links.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

void Strings(report::JsonWriter& json, std::string_view key, const std::vector<std::string>& values) {
  json.Key(key).BeginArray();
  for (const std::string& value : values) json.String(value);
  json.EndArray();
}

// The style of the page: the C64's glyphs in Unicode, reverse ones marked as on a
// terminal (the script shows them in reverse), as IMGDIR and IMGCHECK show them in a
// UTF-8 locale.
cbm::TextStyle PageStyle() {
  cbm::TextStyle style;
  style.unicode = true;
  style.reverse_video = true;
  return style;
}

// One file the page offers to save: the entry's line in the listing (from 1 after the
// header) and how IMGGET would write it, or why it would not.
struct Save {
  unsigned line = 0;
  std::string name;
  std::vector<uint8_t> bytes;
  bool written = false;  // a file is written (a broken chain keeps its bytes before the break)
  std::string note;      // IMGGET's words after the file's line: "Broken chain: ...", "skipped: ..."
};

std::string BrokenNote(const cbm::ChainResult& chain, size_t bytes) {
  if (chain.end == cbm::ChainEnd::kComplete) return {};
  return "Broken chain: it " + cbm::DescribeBreak(chain) + "; the " + std::to_string(bytes) +
         " bytes before are kept";
}

// A file's P00-family container under the first number not given in this run, as
// IMGGET names it; IMGGET's words instead when every number up to 99 was given.
void NumberedSave(Save& save, containers::SaveNames& names, const std::string& base,
                  const containers::C64File& file) {
  std::optional<std::string> name =
      names.Numbered(base, file.Type(), [](const std::string&) { return true; });
  if (!name) {
    save.name = host::SafeFileName(base + containers::P00Extension(file.Type(), 0));
    save.note = "Not copied: every name up to " + containers::P00Extension(file.Type(), 99) + " exists";
    return;
  }
  save.name = *name;
  save.bytes = containers::WriteP00(file);
  save.written = true;
}

// Every file of an image as one run of IMGGET (with -p for containers) saves it.
std::vector<Save> ImageSaves(const cbm::MemoryDisk& image, const cbm::Directory& directory, bool p00) {
  const cbm::TextStyle style = PageStyle();
  containers::SaveNames names;
  containers::SavedStarts copied;
  std::vector<Save> saves;
  unsigned n = 0;
  for (const cbm::DirSlot& entry : directory.entries) {
    ++n;
    if (entry.IsArt()) continue;
    Save save;
    save.line = n;
    if (auto same = copied.SameFileAs(image, entry)) {
      save.note = "same file as " + same->first + " (entry " + std::to_string(same->second) + ")";
      saves.push_back(std::move(save));
      continue;
    }
    containers::EntrySave how = containers::SaveOfEntry(image, entry, p00);
    if (!how.passed_by.empty()) {
      save.note = "skipped: " + how.passed_by;
    } else if (how.container && containers::IsGeosFile(how.read.file)) {
      save.name = names.Unique(host::SafeFileName(containers::ContainerBase(entry, style) + ".cvt"));
      containers::Parsed<std::vector<uint8_t>> cvt = containers::WriteCvt(how.read.file);
      if (cvt) {
        save.bytes = std::move(*cvt.value);
        save.written = true;
        save.note = BrokenNote(how.read.chain, save.bytes.size());
      } else {
        save.note = "Not copied: " + cvt.error;
      }
    } else if (how.container) {
      NumberedSave(save, names, containers::ContainerBase(entry, style), how.read.file);
      if (save.written) save.note = BrokenNote(how.read.chain, save.bytes.size());
    } else {
      save.name = names.Unique(containers::HostName(entry, style));
      cbm::FileData data = cbm::ReadFileData(image, entry.First());
      save.bytes = std::move(data.bytes);
      save.written = true;
      save.note = BrokenNote(data.chain, save.bytes.size());
    }
    if (save.written && save.note.empty()) copied.Saved(image, entry, cbm::QuotedName(entry, style), n);
    saves.push_back(std::move(save));
  }
  return saves;
}

// Every file of a tape archive as IMGGET saves it.
std::vector<Save> TapeSaves(const containers::T64Archive& archive, bool p00) {
  const cbm::TextStyle style = PageStyle();
  containers::SaveNames names;
  std::vector<Save> saves;
  unsigned n = 0;
  for (const containers::T64Entry& tape_entry : archive.directory) {
    if (!tape_entry.IsFile()) continue;
    Save save;
    save.line = ++n;
    cbm::DirEntry entry_bytes = tape_entry.Entry();
    const cbm::DirSlot entry{{}, entry_bytes.data()};
    if (tape_entry.past_end) {
      save.note = "skipped: its data would lie past the end of the archive";
    } else {
      const containers::C64File file = archive.FileOf(tape_entry);
      if (p00) {
        NumberedSave(save, names, containers::ContainerBase(entry, style), file);
      } else {
        save.name = names.Unique(containers::HostName(entry, style));
        save.bytes = file.data.bytes;
        save.written = true;
      }
    }
    saves.push_back(std::move(save));
  }
  return saves;
}

// Every file of a TAP file as IMGGET saves it: one whose data block is missing is
// passed by, one with bytes wrong in both copies is saved as it reads.
std::vector<Save> TapSaves(const containers::TapImage& tape, bool p00) {
  const cbm::TextStyle style = PageStyle();
  containers::SaveNames names;
  std::vector<Save> saves;
  unsigned n = 0;
  for (const containers::TapFile& file : tape.files) {
    Save save;
    save.line = ++n;
    cbm::DirEntry entry_bytes = file.Entry();
    const cbm::DirSlot entry{{}, entry_bytes.data()};
    if (file.no_data) {
      save.note = "skipped: its data block is not on the tape";
      saves.push_back(std::move(save));
      continue;
    }
    const containers::C64File loaded = file.FileOf();
    if (p00) {
      NumberedSave(save, names, containers::ContainerBase(entry, style), loaded);
    } else {
      save.name = names.Unique(containers::HostName(entry, style));
      save.bytes = loaded.data.bytes;
      save.written = true;
    }
    if (save.written && !file.Whole())
      save.note =
          "Copied, but " + report::Counted(file.wrong_bytes, "byte", "bytes") + " read wrong in both copies";
    saves.push_back(std::move(save));
  }
  return saves;
}

void PutSaves(report::JsonWriter& json, std::string_view key, const std::vector<Save>& saves) {
  json.Key(key).BeginArray();
  for (const Save& save : saves) {
    json.BeginObject().Key("line").Number(save.line).Key("name").String(save.name).Key("note").String(
        save.note);
    if (save.written) json.Key("bytes").String(Base64(save.bytes));
    json.EndObject();
  }
  json.EndArray();
}

// The findings as IMGCHECK prints them, the counts line last.
std::vector<std::string> FindingLines(const report::Findings& findings) {
  std::vector<std::string> lines;
  for (const report::Finding& problem : findings.problems) lines.push_back(report::ProblemLine(problem));
  for (const report::Finding& note : findings.notes) lines.push_back(report::NoteLine(note));
  lines.push_back(report::CountsLine(findings));
  return lines;
}

// The file opened last: what web_details describes.
struct Opened {
  cbm::LoadedImage loaded;
  std::optional<containers::T64Archive> tape;
  std::optional<containers::TapImage> tap;
};
Opened g_opened;
std::string g_result;

std::vector<std::string> Lines(const std::string& line) {
  return line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line};
}

// The listing of the file opened, and the lines on standard error.
void DescribeListing(report::JsonWriter& json, const std::string& refusal) {
  std::optional<report::Listing> listing;
  if (g_opened.tape) {
    listing = report::ListTape(*g_opened.tape);
  } else if (g_opened.tap) {
    listing = report::ListTap(*g_opened.tap);
  } else if (g_opened.loaded.image) {
    listing = report::ListImage(*g_opened.loaded.image, g_opened.loaded.g64);
  }
  if (!listing) {
    Strings(json, "messages", Lines(refusal));
    return;
  }
  json.Key("kind").String(listing->kind);
  Strings(json, "listing", report::ListingLines(*listing, PageStyle()));
  Strings(json, "messages", Lines(listing->directory_error));
}

// The rest of what the tools show of the file opened: the check, the map, the saves.
void DescribeDetails(report::JsonWriter& json) {
  if (g_opened.tape) {
    const containers::T64Archive& archive = *g_opened.tape;
    Strings(json, "findings", FindingLines(report::CheckTape(archive)));
    PutSaves(json, "saves", TapeSaves(archive, false));
    PutSaves(json, "containers", TapeSaves(archive, true));
    return;
  }
  if (g_opened.tap) {
    const containers::TapImage& tape = *g_opened.tap;
    Strings(json, "findings", FindingLines(report::CheckTap(tape)));
    PutSaves(json, "saves", TapSaves(tape, false));
    PutSaves(json, "containers", TapSaves(tape, true));
    return;
  }
  if (!g_opened.loaded.image) return;
  const cbm::LoadedImage& loaded = g_opened.loaded;
  const cbm::MemoryDisk& image = *loaded.image;
  const cbm::Holdings holdings(image);
  report::Findings findings = report::CheckImage(image, holdings, loaded.errors, PageStyle());
  if (loaded.half_tracks) findings.notes.push_back(report::HalfTracksNote());
  Strings(json, "findings", FindingLines(findings));
  json.Key("svg").String(cbm::SvgMap(cbm::ClassifyBlocks(image, holdings, loaded.errors)));
  const cbm::Directory directory = cbm::ReadDirectory(image);
  PutSaves(json, "saves", ImageSaves(image, directory, false));
  PutSaves(json, "containers", ImageSaves(image, directory, true));
  if (loaded.g64) json.Key("d64").String(Base64(cbm::DecodedImageBytes(image, loaded.errors)));
}

}  // namespace

extern "C" {

// Opens a file of bytes: its listing (or the refusal) is then the JSON object at
// web_result(). The page shows it at once, then asks web_details for the rest.
void web_open(const uint8_t* bytes, size_t length) {
  // What the tools keep of a file: the rest of an overlong one only counts.
  const size_t kept = std::min(length, cbm::KeptOfRead(&containers::kTapeInput));
  std::string refusal;
  g_opened = {};
  g_opened.loaded = cbm::ImageFromBytes(std::vector<uint8_t>(bytes, bytes + kept), length,
                                        &containers::kTapeInput, refusal);
  std::vector<uint8_t>& other = g_opened.loaded.other;
  if (!other.empty() && containers::IsTap(other)) {
    containers::Parsed<containers::TapImage> read = containers::ReadTap(other);
    if (read) {
      g_opened.tap = std::move(*read.value);
    } else {
      refusal = "ERROR: The tape cannot be read: " + read.error;
    }
  } else if (!other.empty()) {
    containers::Parsed<containers::T64Archive> read = containers::ReadT64(std::move(other));
    if (read) {
      g_opened.tape = std::move(*read.value);
    } else {
      refusal = "ERROR: The tape archive cannot be read: " + read.error;
    }
  }
  report::JsonWriter json;
  json.BeginObject();
  DescribeListing(json, refusal);
  json.EndObject();
  g_result = json.Text();
}

// The findings, the block map and the files to save of the file opened last, as the
// JSON object at web_result().
void web_details() {
  report::JsonWriter json;
  json.BeginObject();
  DescribeDetails(json);
  json.EndObject();
  g_result = json.Text();
}

const char* web_result() {
  return g_result.c_str();
}

size_t web_result_length() {
  return g_result.size();
}
}
