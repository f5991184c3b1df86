/*
 * Builds the JSON of a listing and of a check by driving one JsonWriter from the first field to
 * the last. WriteStart opens the outer object with the fields both share, the helpers add their
 * part to whatever is open at that point, and ListingJson or CheckJson closes the object and
 * returns the text. The order of the calls is the order of the fields in the output. An optional
 * value that is absent leaves its key out instead of writing null, so a reader has to test for the
 * key.
 */
#include "report/json.h"

#include "cbmdisk/text/shown_text.h"
#include "report/check.h"
#include "report/json_writer.h"

namespace report {
namespace {

// Writes a bare value, so inside an object the caller must have written its key first.
void WriteBlock(JsonWriter& json, cbm::Block block) {
  json.BeginObject().Key("track").Number(block.track).Key("sector").Number(block.sector).EndObject();
}

// Writes two members, such as "name" and "name_hex": the first to read, the second with the exact
// bytes, whatever the style makes of them on the way to text.
void WriteShown(JsonWriter& json, std::string_view key, const uint8_t* bytes, size_t count,
                const cbm::TextStyle& style) {
  json.Key(key).String(cbm::ShownText(bytes, count, style));
  json.Key(std::string(key) + "_hex").String(HexBytes(bytes, count));
}

void WriteHeader(JsonWriter& json, const Listing& listing, const cbm::TextStyle& style) {
  json.Key("header").BeginObject();
  WriteShown(json, "name", listing.disk_name.data(), listing.disk_name.size(), style);
  // Only the first two of the five bytes are the id; the padding byte and the type after them are
  // left out here.
  if (listing.id_and_type) WriteShown(json, "id", listing.id_and_type->data(), 2, style);
  if (listing.dos_type)
    WriteShown(json, "dos_type", listing.dos_type->data(), listing.dos_type->size(), style);
  json.EndObject();
}

void WriteEntry(JsonWriter& json, const ListedEntry& entry, const cbm::TextStyle& style) {
  const cbm::DirSlot slot = entry.Slot();
  json.BeginObject();
  json.Key("number").Number(entry.number);
  json.Key("name").String(cbm::ShownText(slot.Name(), style));
  // The hex covers the whole name field of the entry, the padding and what follows it included.
  json.Key("name_hex").String(HexBytes(slot.bytes + cbm::kEntryName, cbm::kEntryNameLength));
  json.Key("tail").String(cbm::ShownText(slot.Tail(), style));
  json.Key("type").String(entry.type);
  json.Key("closed").Bool(slot.Closed());
  json.Key("locked").Bool(slot.Locked());
  json.Key("blocks").Number(slot.Blocks());
  // A tape's entry leaves this out, as it has no block on a disk to point to.
  if (entry.on_disk) {
    json.Key("first_block");
    WriteBlock(json, slot.First());
  }
  if (entry.record_length) json.Key("record_length").Number(*entry.record_length);
  if (entry.geos) {
    json.Key("geos").BeginObject();
    json.Key("structure").String(entry.geos->structure == cbm::kGeosVlir ? "vlir" : "sequential");
    json.Key("type").Number(entry.geos->type);
    json.EndObject();
  }
  if (entry.partition_size) json.Key("partition_size").Number(*entry.partition_size);
  // Refers to the "number" of another entry, not to an index into the array, which starts at 0
  // while the numbers start at 1.
  if (entry.alias_of) json.Key("alias_of").Number(*entry.alias_of);
  json.Key("directory_art").Bool(entry.directory_art);
  json.EndObject();
}

void WriteFinding(JsonWriter& json, const Finding& finding, bool problem) {
  json.BeginObject();
  json.Key("severity").String(problem ? "problem" : "note");
  json.Key("code").String(CodeWord(finding.code));
  // The text of a note thus starts with "Note: ", the same as the printed line.
  json.Key("text").String(problem ? ProblemLine(finding) : NoteLine(finding));
  if (finding.block) {
    json.Key("block");
    WriteBlock(json, *finding.block);
  }
  if (finding.track) json.Key("track").Number(*finding.track);
  if (finding.entry) json.Key("entry").Number(*finding.entry);
  json.EndObject();
}

// The counts and the findings, problems first.
void WriteFindings(JsonWriter& json, const Findings& findings) {
  // Here "problems" and "notes" are counts; in a listing's JSON "notes" is an array of strings.
  // CheckJson calls this once for the outer object and again inside "before", so both have the
  // same shape.
  json.Key("problems").Number(static_cast<int64_t>(findings.problems.size()));
  json.Key("notes").Number(static_cast<int64_t>(findings.notes.size()));
  json.Key("findings").BeginArray();
  for (const Finding& finding : findings.problems) WriteFinding(json, finding, true);
  for (const Finding& finding : findings.notes) WriteFinding(json, finding, false);
  json.EndArray();
}

// Leaves the object open for the caller's own fields; the caller must end it.
void WriteStart(JsonWriter& json, std::string_view image, std::string_view kind) {
  json.BeginObject();
  json.Key("schema_version").Number(kSchemaVersion);
  json.Key("image").String(image);
  json.Key("kind").String(kind);
}

}  // namespace

cbm::TextStyle JsonTextStyle(cbm::CharacterSet set) {
  return {true, set, false};
}

std::string ListingJson(std::string_view image, const Listing& listing, cbm::CharacterSet set) {
  const cbm::TextStyle style = JsonTextStyle(set);
  JsonWriter json;
  WriteStart(json, image, listing.kind);
  // 0 stands for a tape, which has no tracks.
  if (listing.tracks != 0) json.Key("tracks").Number(listing.tracks);
  WriteHeader(json, listing, style);
  if (listing.blocks_free) json.Key("blocks_free").Number(*listing.blocks_free);
  if (!listing.directory_error.empty()) json.Key("directory_error").String(listing.directory_error);
  json.Key("entries").BeginArray();
  for (const ListedEntry& entry : listing.entries) WriteEntry(json, entry, style);
  json.EndArray();
  if (!listing.notes.empty()) {
    json.Key("notes").BeginArray();
    for (const std::string& note : listing.notes) json.String(note);
    json.EndArray();
  }
  json.EndObject();
  return json.Text();
}

std::string CheckJson(std::string_view image, const CheckRun& run) {
  JsonWriter json;
  WriteStart(json, image, run.kind);
  WriteFindings(json, run.findings);
  // The findings already written at the top level are those after the repair; these are the ones
  // it started from.
  if (run.before) {
    json.Key("before").BeginObject();
    WriteFindings(json, *run.before);
    json.EndObject();
  }
  if (run.repair) {
    const cbm::MapRepair& repair = *run.repair;
    json.Key("repair").BeginObject();
    json.Key("marked_in_use").Number(repair.marked_in_use);
    json.Key("freed_unheld").Number(repair.freed_unheld);
    json.Key("counts_corrected").Number(repair.counts_corrected);
    json.Key("free_withheld").Bool(repair.free_withheld);
    // Written as text, unlike a finding's block, which is an object of track and sector.
    if (repair.left_free) {
      json.Key("left_free").String(cbm::BlockText(*repair.left_free));
    }
    json.Key("lines").BeginArray();
    for (const std::string& line : RepairLines(repair)) json.String(line);
    json.EndArray();
    json.EndObject();
  }
  json.EndObject();
  return json.Text();
}

}  // namespace report
