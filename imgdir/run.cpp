#include "imgdir/run.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/layout/disk_header.h"
#include "cbmdisk/text/typed_text.h"
#include "containers/t64.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "imgdir/tape.h"

namespace imgdir {
namespace {

constexpr size_t kQuotedNameWidth = 2 + cbm::kEntryNameLength;

}  // namespace

namespace {

// The header line with every byte that typing would not give back escaped: the name
// without the $A0s that pad it, so that the name and id can be typed back as NAME,ID
// (a comma in either escaped too); the quote then stands where a name of 16 bytes
// would end it, so the id keeps its column when it can.
std::string EscapedHeaderLine(const uint8_t* header, const cbm::HeaderLayout& layout) {
  std::string_view name(reinterpret_cast<const char*>(header + layout.name), cbm::kHeaderDiskNameLength);
  while (!name.empty() && static_cast<uint8_t>(name.back()) == cbm::kNamePadding) name.remove_suffix(1);
  std::string line = "0 \"" + cbm::EscapedText(name, true) + "\"";
  line.append(kQuotedNameWidth + 2 - std::min(kQuotedNameWidth + 2, line.size()), ' ');
  const auto bytes = [&](unsigned at, size_t count) {
    return cbm::EscapedText({reinterpret_cast<const char*>(header + at), count}, true);
  };
  const uint8_t between = header[layout.id + cbm::kHeaderDiskIdLength];
  return line + " " + bytes(layout.id, cbm::kHeaderDiskIdLength) +
         (between == cbm::kNamePadding ? " " : bytes(layout.id + cbm::kHeaderDiskIdLength, 1)) +
         bytes(layout.dos_type, 2);
}

}  // namespace

std::string HeaderLine(const cbm::MemoryDisk& image, const cbm::TextStyle& style) {
  const uint8_t* header = image.Header();
  const cbm::HeaderLayout& layout = image.kind().header_layout;
  if (style.escaped) return EscapedHeaderLine(header, layout);
  return "0 \"" + cbm::ShownText(header + layout.name, cbm::kHeaderDiskNameLength, style) + "\" " +
         cbm::ShownText(header + layout.id, cbm::kHeaderShownLength, style);
}

std::string EntryLine(const cbm::MemoryDisk& image, const cbm::DirSlot& entry, const cbm::TextStyle& style) {
  uint16_t blocks = entry.Blocks();
  std::string line = std::to_string(blocks);
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  // The closing quote stands where the first $A0 was; what follows it is shown too.
  std::string quoted = cbm::QuotedName(entry, style);
  line += quoted;
  line.append(kQuotedNameWidth - std::min(kQuotedNameWidth, cbm::ShownWidth(quoted)), ' ');
  line += entry.Closed() ? ' ' : '*';
  line += cbm::EntryTypeName(image.kind(), entry);
  if (entry.Locked()) line += '<';
  return line;
}

unsigned FreeBlocks(const cbm::MemoryDisk& image) {
  return cbm::ReadMap(image).FreeBlocks();
}

int ListDirectory(const cbm::MemoryDisk& image, const cbm::TextStyle& style) {
  host::WriteLine(HeaderLine(image, style));
  cbm::Directory directory = cbm::ReadDirectory(image);
  for (const cbm::DirSlot& entry : directory.entries) host::WriteLine(EntryLine(image, entry, style));
  if (directory.chain.end != cbm::ChainEnd::kComplete) {
    host::WriteErrorLine("ERROR: The directory chain " + cbm::DescribeBreak(directory.chain));
    return host::kRefusalStatus;
  }
  host::WriteNumber(FreeBlocks(image));
  host::WriteLine(" BLOCKS FREE.");
  return 0;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  cbm::TextStyle style = cbm::ConsoleTextStyle(CharacterSetOf(invocation));
  if (invocation.Has("--escaped")) style = {.escaped = true};
  int status = 0;
  std::vector<std::string> images;
  for (int n = 1; n <= words.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(words.Word(n));
    if (named.empty()) status = host::kRefusalStatus;
    images.insert(images.end(), named.begin(), named.end());
  }
  for (const std::string& name : images) {
    if (images.size() > 1 || words.Count() > 1) host::WriteLine(name + ":");
    cbm::LoadedImage loaded = cbm::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kT64Input);
    if (!loaded.other.empty()) {
      status = std::max(status, ListTape(std::move(loaded.other), style));
      continue;
    }
    status = std::max(status, loaded.image ? ListDirectory(*loaded.image, style) : loaded.status);
  }
  return status;
}

}  // namespace imgdir
