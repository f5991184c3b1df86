#include "imgdir/run.h"

#include <algorithm>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/fs/block_map.h"
#include "cbmdisk/fs/directory.h"
#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "cbmdisk/layout/disk_header.h"
#include "containers/t64.h"
#include "host/console.h"
#include "host/dir_search.h"
#include "imgdir/tape.h"

namespace imgdir {
namespace {

constexpr size_t kQuotedNameWidth = 2 + d64::kEntryNameLength;

}  // namespace

std::string HeaderLine(const d64::MemoryDisk& image, const d64::TextStyle& style) {
  const uint8_t* header = image.Header();
  const d64::HeaderLayout& layout = image.kind().header_layout;
  return "0 \"" + d64::ShownText(header + layout.name, d64::kHeaderDiskNameLength, style) + "\" " +
         d64::ShownText(header + layout.id, d64::kHeaderShownLength, style);
}

std::string EntryLine(const d64::MemoryDisk& image, const d64::DirSlot& entry, const d64::TextStyle& style) {
  uint16_t blocks = entry.Blocks();
  std::string line = std::to_string(blocks);
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  // The closing quote stands where the first $A0 was; what follows it is shown too.
  std::string quoted = d64::QuotedName(entry, style);
  line += quoted;
  line.append(kQuotedNameWidth - std::min(kQuotedNameWidth, d64::ShownWidth(quoted)), ' ');
  line += entry.Closed() ? ' ' : '*';
  line += d64::EntryTypeName(image.kind(), entry);
  if (entry.Locked()) line += '<';
  return line;
}

unsigned FreeBlocks(const d64::MemoryDisk& image) {
  return d64::ReadMap(image).FreeBlocks();
}

int ListDirectory(const d64::MemoryDisk& image, const d64::TextStyle& style) {
  host::WriteLine(HeaderLine(image, style));
  d64::Directory directory = d64::ReadDirectory(image);
  for (const d64::DirSlot& entry : directory.entries) host::WriteLine(EntryLine(image, entry, style));
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    host::WriteErrorLine("ERROR: The directory chain " + d64::DescribeBreak(directory.chain));
    return host::kRefusalStatus;
  }
  host::WriteNumber(FreeBlocks(image));
  host::WriteLine(" BLOCKS FREE.");
  return 0;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  const d64::TextStyle style = d64::ConsoleTextStyle(CharacterSetOf(invocation));
  int status = 0;
  std::vector<std::string> images;
  for (int n = 1; n <= words.Count(); ++n) {
    std::vector<std::string> named = host::ImagesNamedBy(words.Word(n));
    if (named.empty()) status = host::kRefusalStatus;
    images.insert(images.end(), named.begin(), named.end());
  }
  for (const std::string& name : images) {
    if (images.size() > 1 || words.Count() > 1) host::WriteLine(name + ":");
    d64::LoadedImage loaded = d64::LoadImageWithDirectory(name, host::kRefusalStatus, &containers::kT64Input);
    if (!loaded.other.empty()) {
      status = std::max(status, ListTape(std::move(loaded.other), style));
      continue;
    }
    status = std::max(status, loaded.image ? ListDirectory(*loaded.image, style) : loaded.status);
  }
  return status;
}

}  // namespace imgdir
