#include "imgnew/run.h"

#include <algorithm>

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/change/image_change.h"
#include "cbmdisk/fs/bam.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/layout/bam_layout.h"
#include "cbmdisk/text/report.h"
#include "cbmdisk/text/typed_text.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/whole_file.h"
#include "host/wildcard.h"

namespace imgnew {
namespace {

constexpr host::Site kSiteCreateImage{0x0040, 0x0011};
constexpr host::Site kSiteWriteImage{0x0040, 0x0012};
constexpr host::Site kSiteCloseImage{0x0040, 0x0013};
constexpr host::Site kSiteSyncImage{0x0040, 0x0014};
constexpr host::Site kSiteNameImage{0x0040, 0x0015};
constexpr host::WholeFileWrite kNewImage{
    false, "", {kSiteCreateImage, kSiteWriteImage, kSiteSyncImage, kSiteCloseImage, kSiteNameImage}};

// The kinds IMGNEW makes, by the value of --kind.
struct KindName {
  std::string_view name;
  const cbm::Kind* kind;
};
constexpr KindName kKindNames[] = {
    {"d64", &cbm::kKindD64}, {"d64-40", &cbm::kKindD64Forty}, {"d64-42", &cbm::kKindD64FortyTwo},
    {"d71", &cbm::kKindD71}, {"d80", &cbm::kKindD80},         {"d81", &cbm::kKindD81},
    {"d82", &cbm::kKindD82}};

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
  return lower;
}

// What an extension names that IMGNEW does not make: the kinds the other tools read.
constexpr std::pair<std::string_view, std::string_view> kOtherKinds[] = {
    {".g64", "a G64 image"}, {".t64", "a T64 tape archive"}, {".cvt", "a CVT container"}};

// A P00-family container's extension: .p00 to .p99, and .s, .u, .r and .d likewise.
bool NamesAContainer(std::string_view extension) {
  return extension.size() == 4 && std::string_view("pusrd").find(extension[1]) != std::string_view::npos &&
         extension[2] >= '0' && extension[2] <= '9' && extension[3] >= '0' && extension[3] <= '9';
}

std::string ExtensionOf(std::string_view image_name) {
  std::string_view name = host::NamePart(image_name);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : LowerCase(name.substr(dot));
}

// The kind whose own extension this is (.d64, .d71, .d80, .d81, .d82), or none.
const cbm::Kind* KindOfExtension(std::string_view extension) {
  for (const KindName& k : kKindNames) {
    // The D64 of 40 or 42 tracks has no extension of its own.
    if (k.name.find('-') == std::string_view::npos && extension == "." + std::string(k.name)) return k.kind;
  }
  return nullptr;
}

// The error byte of a block that reads fine, as the drive reports it (error 1, "OK").
constexpr uint8_t kReadsFine = 1;

int Refuse(const std::string& line) {
  host::WriteErrorLine("ERROR: " + line);
  return host::kRefusalStatus;
}

void Report(std::string_view image_name, const cbm::MemoryDisk& image) {
  host::WriteLine(std::string(cbm::kReportName) + std::string(host::NamePart(image_name)));
  host::Write(cbm::kReportFreeIndent);
  host::WriteNumber(cbm::ReadMap(image).FreeBlocks());
  host::WriteLine(cbm::kReportFree);
}

// The BAM's bytes where a 40-track disk maps tracks 36 to 40: a count and three map
// bytes a track, every sector free.
std::array<uint8_t, 20> BlankExtraMap() {
  std::array<uint8_t, 20> map{};
  for (uint8_t track = cbm::kFirstExtraTrack; track <= cbm::kLastExtraTrack; ++track) {
    const unsigned at = 4u * (track - cbm::kFirstExtraTrack);
    const auto sectors = static_cast<uint8_t>(cbm::kD64FortyTracks.MaxSector(track) + 1);
    map[at] = sectors;
    for (uint8_t sector = 0; sector < sectors; ++sector) map[at + 1 + sector / 8u] |= cbm::BamBit(sector);
  }
  return map;
}

// Gives a 35-track D64 tracks 36 to 40: first their map in the BAM (which a 35-track
// disk's readers pass by), then the tracks themselves, zero, with the error bytes
// moved behind them (and one for each new block, that it reads fine), in one write
// from the end of track 35. Killed between the two, the image is the 35-track disk it
// was, and a second run finds its map already there.
int Extend(const std::string& word) {
  std::optional<std::string> image_name = host::OneImageNamedBy(word);
  if (!image_name) return host::kRefusalStatus;
  cbm::ChangeOpening opening = cbm::ImageFileChange::Open(*image_name);
  if (!opening.image) {
    host::WriteErrorLine(opening.refusal);
    return host::kRefusalStatus;
  }
  cbm::ImageFileChange& image = *opening.image;
  if (&image.kind() != &cbm::kKindD64 || image.Bytes().size() != cbm::kD64.ImageSize()) {
    return Refuse(*image_name + " is no 35-track D64 image of 174,848 bytes (175,531 with error bytes), " +
                  "the one image that is given tracks 36 to 40");
  }
  const std::array<uint8_t, 20> map = BlankExtraMap();
  cbm::SectorBuffer bam;
  std::copy_n(image.Bam(), cbm::kSectorSize, bam.begin());
  uint8_t* const at = bam.data() + cbm::kExtraMapOffsets[0];
  const bool blank = std::all_of(at, at + map.size(), [](uint8_t b) { return b == 0; });
  if (!blank && !std::equal(map.begin(), map.end(), at)) {
    return Refuse(*image_name +
                  " holds bytes at $C0 to $D3 of its BAM, where the map of tracks 36 to 40 goes");
  }
  if (blank) {
    std::copy(map.begin(), map.end(), at);
    image.WriteSector(image.kind().header, bam);
  }
  const uint32_t added = cbm::kD64FortyTracks.ImageSize() - cbm::kD64.ImageSize();
  std::vector<uint8_t> tail(added, 0);
  if (!image.Errors().empty()) {
    tail.insert(tail.end(), image.Errors().begin(), image.Errors().end());
    tail.resize(added + cbm::kD64FortyTracks.Blocks(), kReadsFine);
  }
  image.WriteBeyond(cbm::kD64.ImageSize(), tail);
  image.Close();

  std::vector<uint8_t> grown(image.Bytes().begin(), image.Bytes().end());
  grown.resize(cbm::kD64FortyTracks.ImageSize(), 0);
  Report(*image_name, cbm::MemoryDisk(cbm::kD64FortyTracks, std::move(grown)));
  return 0;
}

}  // namespace

const cbm::Kind* KindNamed(std::string_view name) {
  for (const KindName& k : kKindNames) {
    if (LowerCase(name) == k.name) return k.kind;
  }
  return nullptr;
}

const cbm::Kind& KindOfName(std::string_view image_name) {
  const cbm::Kind* kind = KindOfExtension(ExtensionOf(image_name));
  return kind != nullptr ? *kind : cbm::kKindD64;
}

std::optional<std::string> NameRefusal(std::string_view image_name, const cbm::Kind* asked) {
  const std::string name(image_name);
  std::string_view part = host::NamePart(image_name);
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
    return "ERROR: " + name + " ends in a dot or a blank, which Windows drops from a name";
  }
  const std::string extension = ExtensionOf(image_name);
  for (const auto& [other, what] : kOtherKinds) {
    if (extension == other) {
      return "ERROR: " + name + ": the extension names " + std::string(what) + ", which IMGNEW does not make";
    }
  }
  const cbm::Kind* named = KindOfExtension(extension);
  // .d64, .d71, .d80, .d81 and .d82 are disks, though .d00 to .d99 are containers of
  // DEL files.
  if (named == nullptr && NamesAContainer(extension)) {
    return "ERROR: " + name + ": the extension names a P00-family container, which IMGNEW does not make";
  }
  if (asked != nullptr && named != nullptr && named->name != asked->name) {
    return "ERROR: " + name + ": the extension names a " + std::string(named->name) + " image, not the " +
           std::string(asked->name) + " that --kind asks for";
  }
  return std::nullopt;
}

DiskLabel LabelFromCommandLine(const host::CommandLine& command_line) {
  DiskLabel label{"", "00"};
  if (command_line.Count() < 2) {
    std::string image_name = command_line.Word(1);
    std::string_view name = host::NamePart(image_name);
    label.name = name.substr(0, name.rfind('.'));
    return label;
  }
  std::string words = command_line.Word(2);
  // The words MY and GAMES,01 join to "MY GAMES,01", which splits into the name "MY GAMES" and the
  // id "01".
  for (int n = 3; n <= command_line.Count(); ++n) words += " " + command_line.Word(n);
  size_t comma = words.find(',');
  label.name = words.substr(0, comma);
  // Only the first comma splits: "A,B,C" gives the id "B,C", and "A," an empty id instead of "00".
  if (comma != std::string::npos) label.id = words.substr(comma + 1);
  return label;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  if (invocation.Has("--extend")) {
    if (command_line.Count() != 1 || invocation.Has("--kind")) {
      host::WriteErrorLine(kUsage);
      return host::kRefusalStatus;
    }
    return Extend(command_line.Word(1));
  }
  std::string image_name = command_line.Word(1);
  const cbm::Kind* kind = &KindOfName(image_name);
  if (invocation.Has("--kind")) {
    kind = KindNamed(invocation.Value("--kind"));
    if (kind == nullptr) {
      return Refuse(invocation.Value("--kind") + " is no kind: d64, d64-40, d64-42, d71, d80, d81 or d82");
    }
  }
  if (std::optional<std::string> refusal =
          NameRefusal(image_name, invocation.Has("--kind") ? kind : nullptr)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }
  DiskLabel label = LabelFromCommandLine(command_line);
  // The label's bytes, with glyphs where the console shows them, go on escaped, so
  // that the formatting takes them exactly.
  // A name from the image's file name is its bytes, letters a-z upper-cased.
  const bool glyphs = host::OutputTakesUnicode();
  for (std::string* typed : {&label.name, &label.id}) {
    if (command_line.Count() < 2) {
      for (char& c : *typed) c = host::UpperCaseByte(c);
      *typed = cbm::EscapedText(*typed);
      continue;
    }
    cbm::TypedText text = cbm::BytesOfTyped(*typed, glyphs);
    if (!text.Valid()) return Refuse(text.error);
    *typed = cbm::EscapedText(text.bytes);
  }
  std::vector<uint8_t> image = cbm::FormattedImage(*kind, label.name, label.id);

  if (std::optional<std::string> refusal = host::WriteWholeFile(image_name, image, kNewImage)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }

  Report(image_name, cbm::MemoryDisk(*kind->geometry, std::move(image)));
  return 0;
}

}  // namespace imgnew
