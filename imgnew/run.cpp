#include "imgnew/run.h"

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/text/report.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"
#include "host/whole_file.h"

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
constexpr KindName kKindNames[] = {{"d64", &cbm::kKindD64},
                                   {"d64-40", &cbm::kKindD64Forty},
                                   {"d71", &cbm::kKindD71},
                                   {"d81", &cbm::kKindD81}};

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

}  // namespace

std::optional<std::string> NameRefusal(std::string_view image_name, const cbm::Kind* asked) {
  const std::string name(image_name);
  std::string_view part = host::NamePart(image_name);
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
    return "ERROR: " + name + " ends in a dot or a blank, which Windows drops from a name";
  }
  const std::string extension = ExtensionOf(image_name);
  for (const auto& [other, what] : kOtherKinds) {
    if (extension == other)
      return "ERROR: " + name + ": the extension names " + std::string(what) + ", which IMGNEW does not make";
  }
  const bool names_a_kind = extension == ".d64" || extension == ".d71" || extension == ".d81";
  // .d64, .d71 and .d81 are disks, though .d00 to .d99 are containers of DEL files.
  if (!names_a_kind && NamesAContainer(extension)) {
    return "ERROR: " + name + ": the extension names a P00-family container, which IMGNEW does not make";
  }
  const cbm::Kind& named = KindOfName(image_name);
  if (asked != nullptr && names_a_kind && named.name != asked->name) {
    return "ERROR: " + name + ": the extension names a " + std::string(named.name) + " image, not the " +
           std::string(asked->name) + " that --kind asks for";
  }
  return std::nullopt;
}

const cbm::Kind* KindNamed(std::string_view name) {
  for (const KindName& k : kKindNames) {
    if (LowerCase(name) == k.name) return k.kind;
  }
  return nullptr;
}

const cbm::Kind& KindOfName(std::string_view image_name) {
  const std::string extension = ExtensionOf(image_name);
  if (extension == ".d71") return cbm::kKindD71;
  if (extension == ".d81") return cbm::kKindD81;
  return cbm::kKindD64;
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
  for (int n = 3; n <= command_line.Count(); ++n) words += " " + command_line.Word(n);
  size_t comma = words.find(',');
  label.name = words.substr(0, comma);
  if (comma != std::string::npos) label.id = words.substr(comma + 1);
  return label;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  std::string image_name = command_line.Word(1);
  const cbm::Kind* kind = &KindOfName(image_name);
  if (invocation.Has("--kind")) {
    kind = KindNamed(invocation.Value("--kind"));
    if (kind == nullptr) {
      host::WriteErrorLine("ERROR: " + invocation.Value("--kind") + " is no kind: d64, d64-40, d71 or d81");
      return host::kRefusalStatus;
    }
  }
  if (std::optional<std::string> refusal =
          NameRefusal(image_name, invocation.Has("--kind") ? kind : nullptr)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }
  DiskLabel label = LabelFromCommandLine(command_line);
  std::vector<uint8_t> image = cbm::FormattedImage(*kind, label.name, label.id);

  if (std::optional<std::string> refusal = host::WriteWholeFile(image_name, image, kNewImage)) {
    host::WriteErrorLine(*refusal);
    return host::kRefusalStatus;
  }

  host::WriteLine(std::string(cbm::kReportName) + std::string(host::NamePart(image_name)));
  host::Write(cbm::kReportFreeIndent);
  host::WriteNumber(cbm::ReadMap(cbm::MemoryDisk(*kind->geometry, std::move(image))).FreeBlocks());
  host::WriteLine(cbm::kReportFree);
  return 0;
}

}  // namespace imgnew
