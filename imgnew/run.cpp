#include "imgnew/run.h"

#include "d64/bam.h"
#include "d64/format.h"
#include "d64/memory_disk.h"
#include "d64/report.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "host/files.h"

namespace imgnew {
namespace {

constexpr host::Site kSiteCreateImage{0x0040, 0x0011};
constexpr host::Site kSiteWriteImage{0x0040, 0x0012};
constexpr host::Site kSiteCloseImage{0x0040, 0x0013};

}  // namespace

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
  DiskLabel label = LabelFromCommandLine(command_line);
  std::vector<uint8_t> image = d64::FormattedImage(label.name, label.id);

  if (host::IsDevice(image_name)) {
    host::WriteErrorLine(host::DeviceRefusal(image_name));
    return host::kRefusalStatus;
  }
  // Created exclusively: whatever stands under the name, a file, a folder or a link,
  // is left as it is.
  host::File file;
  if (!host::CreateNew(image_name, file, kSiteCreateImage)) {
    host::WriteErrorLine("ERROR: " + image_name + " already exists");
    return host::kRefusalStatus;
  }
  host::RemoveIfUnfinished(image_name);  // a truncated image would pass for a short one
  host::WriteExact(file, image.data(), image.size(), kSiteWriteImage);
  host::Close(file, kSiteCloseImage);
  host::FinishedFiles();

  host::WriteLine(std::string(d64::kReportName) + std::string(host::NamePart(image_name)));
  host::Write(d64::kReportFreeIndent);
  host::WriteNumber(d64::FreeBlocksOf(image.data() + *d64::kD64.SectorOffset(d64::kBamBlock)));
  host::WriteLine(d64::kReportFree);
  return 0;
}

}  // namespace imgnew
