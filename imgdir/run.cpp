#include "imgdir/run.h"

#include <algorithm>

#include "d64/bam.h"
#include "d64/directory.h"
#include "d64/disk_header.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"

namespace imgdir {

std::string HeaderLine(const d64::MemoryDisk& image) {
  const uint8_t* bam = image.Bam();
  return "0 \"" + d64::ShownText(bam + d64::kHeaderDiskName, d64::kHeaderDiskNameLength) + "\" " +
         d64::ShownText(bam + d64::kHeaderShown, d64::kHeaderShownLength);
}

std::string EntryLine(const d64::DirSlot& entry) {
  uint16_t blocks = entry.Blocks();
  std::string line = std::to_string(blocks);
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  std::string name = d64::ShownText(entry.Name());
  line += "\"" + name + "\"";
  line.append(d64::kEntryNameLength - name.size(), ' ');
  line += entry.Closed() ? ' ' : '*';
  line += d64::TypeName(entry.Type());
  if (entry.Locked()) line += '<';
  return line;
}

int ListDirectory(const d64::MemoryDisk& image) {
  host::WriteLine(HeaderLine(image));
  d64::Directory directory = d64::ReadDirectory(image);
  for (const d64::DirSlot& entry : directory.entries) host::WriteLine(EntryLine(entry));
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    host::WriteErrorLine("ERROR: The directory chain " + d64::DescribeBreak(directory.chain));
    return host::kRefusalStatus;
  }
  host::WriteNumber(d64::FreeBlocksOf(image.Bam()));
  host::WriteLine(" BLOCKS FREE.");
  return 0;
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& images = invocation.words;
  int status = 0;
  for (int n = 1; n <= images.Count(); ++n) {
    if (images.Count() > 1) host::WriteLine(images.Word(n) + ":");
    d64::LoadedImage loaded = d64::LoadImageWithDirectory(images.Word(n), host::kRefusalStatus);
    status = std::max(status, loaded.image ? ListDirectory(*loaded.image) : loaded.status);
  }
  return status;
}

}  // namespace imgdir
