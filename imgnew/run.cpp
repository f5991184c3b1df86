#include "imgnew/run.h"

#include "cbmdisk/access/memory_disk.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/format.h"
#include "cbmdisk/text/report.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgnew {
namespace {

constexpr host::Site kSiteCreateImage{0x0040, 0x0011};
constexpr host::Site kSiteWriteImage{0x0040, 0x0012};
constexpr host::Site kSiteCloseImage{0x0040, 0x0013};

// The kinds IMGNEW makes, by the value of --kind.
struct KindName {
  std::string_view name;
  const cbm::Kind* kind;
};
constexpr KindName kKindNames[] = {{"d64", &cbm::kKindD64}, {"d64-40", &cbm::kKindD64Forty},
                                   {"d71", &cbm::kKindD71}, {"d80", &cbm::kKindD80},
                                   {"d81", &cbm::kKindD81}, {"d82", &cbm::kKindD82}};

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
  return lower;
}

}  // namespace

const cbm::Kind* KindNamed(std::string_view name) {
  for (const KindName& k : kKindNames) {
    if (LowerCase(name) == k.name) return k.kind;
  }
  return nullptr;
}

const cbm::Kind& KindOfName(std::string_view image_name) {
  std::string_view name = host::NamePart(image_name);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string_view::npos ? std::string() : LowerCase(name.substr(dot));
  for (const KindName& k : kKindNames) {
    if (k.kind != &cbm::kKindD64Forty && extension == "." + std::string(k.name)) return *k.kind;
  }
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
      host::WriteErrorLine("ERROR: " + invocation.Value("--kind") +
                           " is no kind: d64, d64-40, d71, d80, d81 or d82");
      return host::kRefusalStatus;
    }
  }
  DiskLabel label = LabelFromCommandLine(command_line);
  std::vector<uint8_t> image = cbm::FormattedImage(*kind, label.name, label.id);

  // A truncated image would pass for a short one: an image cut short is removed.
  if (std::optional<std::string> refusal = host::WriteNewFile(
          image_name, image.data(), image.size(), {kSiteCreateImage, kSiteWriteImage, kSiteCloseImage})) {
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
